#pragma once
// Command framing: how many bytes the command at the front of a buffer occupies, from the
// command table's length rules.
#include <cstddef>
#include <optional>

#include "base/bytes.h"
#include "protocol/command_table.h"

namespace ostrelws {

// One chunk of a fill-packet transfer; the header layout depends on the firmware generation.
struct FillChunk {
  size_t header_len;  // 6 (older, 8-bit flags) or 7 (newer, 16-bit flags)
  int flags;
  int idx_field;
  int filled;
  size_t length() const { return header_len + static_cast<size_t>(filled); }
};

// nullopt while the chosen reading is not complete. fw_major is the first number of the
// reported firmware version.
std::optional<FillChunk> read_fill_chunk(ByteView buf, int fw_major);

// SET_POINTS carries an 8-bit (header 4) or a 16-bit (header 6) point count, without a marker.
struct PointsLayout {
  size_t header_len;
  int count;
  size_t length() const { return header_len + 4 * static_cast<size_t>(count); }
};

// nullopt while no layout fits the bytes present.
std::optional<PointsLayout> choose_points_layout(ByteView buf);

// Length of the command at the front of buf, whose first byte is a known opcode; 0 while
// the command is not complete.
size_t command_length(ByteView buf, int fw_major);

// The length the command at the front of buf says it has, when its header is there, even
// if fewer bytes follow; nullopt for an unknown opcode or a header cut short.
std::optional<size_t> announced_length(ByteView buf, int fw_major);

}  // namespace ostrelws
