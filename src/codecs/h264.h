#pragma once
// Reading an H.264 Annex-B byte stream just far enough to find its NAL units, the
// parameter sets and where pictures begin. Pure functions; nothing is decoded.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "base/bytes.h"

namespace ostrelws {

inline constexpr int NAL_SLICE = 1;
inline constexpr int NAL_SLICE_IDR = 5;
inline constexpr int NAL_SPS = 7;
inline constexpr int NAL_PPS = 8;

// Offset of the first 00 00 01 lying wholly inside [start, end), else `end` (clamped
// to the data). A four-byte code 00 00 00 01 is found at its three-byte tail.
std::size_t find_start_code(ByteView data, std::size_t start,
                            std::size_t end = std::numeric_limits<std::size_t>::max());

// Low 5 bits of the header byte after the start code at `start_code_pos`; -1 past the end.
int nal_type(ByteView data, std::size_t start_code_pos);

struct NalUnit {
  std::size_t start;  // offset of its three-byte start code
  std::size_t end;    // offset of the next start code, or the data's end
  int type;
};

// Every NAL unit in stream order; bytes before the first start code are skipped.
std::vector<NalUnit> iter_nals(ByteView data);

bool starts_with_sps(ByteView chunk);

// The slice at `start_code_pos` opens a new picture: its first_mb_in_slice is ue(0),
// which is the single bit 1 at the top of the first byte after the NAL header.
bool is_first_slice_of_frame(ByteView data, std::size_t start_code_pos);

// The slice's first macroblock (the header's first ue(v) field), read up to `end`;
// absent when the unit ends first.
std::optional<uint32_t> first_mb_in_slice(ByteView data, std::size_t start_code_pos,
                                          std::size_t end = std::numeric_limits<std::size_t>::max());

// Start code offsets of the slices (IDR or not) that open a new picture.
std::vector<std::size_t> access_unit_starts(ByteView chunk);

// Start code offsets of the IDR slices that open a new picture. Only the first slice
// of a keyframe is a valid entry point for a decoder, not every slice of it.
std::vector<std::size_t> idr_picture_starts(ByteView chunk);

}  // namespace ostrelws
