/*
 * Works out how many bytes the command at the front of a buffer takes, from its table entry and,
 * for variable commands, from its header. command_length answers only for complete commands, while
 * announced_length also gives the expected size of one still arriving. Two commands exist in two
 * header layouts, and for these the choice depends on which layout fits the bytes at hand and, for
 * fill chunks, on the firmware generation.
 */
#include "protocol/command_framing.h"

#include <bit>
#include <cstdint>

namespace ostrelws {

namespace {

// Callers check the size first, so these read unchecked.
unsigned u16_at(ByteView b, size_t i) { return b[i] | (b[i + 1] << 8); }

// The small form wins if both size flags are set; with neither, the command is just its 7 bytes.
size_t set_animator_length(int flags) {
  const bool quad = flags & ANIM_FLAG_QUAD;
  if (flags & ANIM_FLAG_SMALL) return quad ? 14 : 12;
  if (flags & ANIM_FLAG_FULL) return quad ? 20 : 16;
  return 7;
}

// Each form is one byte shorter than its counterpart in set_animator_length. There is no bare
// form: without the small flag the full one is assumed.
size_t update_animators_length(int flags) {
  const bool quad = flags & ANIM_FLAG_QUAD;
  if (flags & ANIM_FLAG_SMALL) return quad ? 13 : 11;
  return quad ? 19 : 15;
}

size_t matrix_length(ByteView buf) {
  const unsigned flags = buf[3];
  // Each set bit of the mask stands for one 4-byte value after the 6-byte header. Without the 4x4
  // flag only nine bits count: mask 0x0E07 then leaves 3 bits and 18 bytes, with the flag 6 bits
  // and 30 bytes.
  const unsigned used = u16_at(buf, 4) & ((flags & MAT_FLAG_4x4) ? 0xFFFFu : 0x1FFu);
  return 6 + 4 * static_cast<size_t>(std::popcount(used));
}

// The length the header announces; buf holds at least header_length(spec) bytes.
size_t length_from_header(const CommandSpec& spec, ByteView buf) {
  switch (spec.length) {
    case CommandLength::fixed: return spec.size;
    case CommandLength::byte_counted: return spec.size + size_t{buf[spec.count_at]};
    case CommandLength::u16_counted: return spec.size + size_t{u16_at(buf, spec.count_at) & spec.count_mask};
    case CommandLength::vec: return buf[3] == 2 ? 24 : 16;
    case CommandLength::set_animator: return set_animator_length(buf[6]);
    case CommandLength::update_animators: return update_animators_length(buf[5]);
    case CommandLength::matrix: return matrix_length(buf);
    case CommandLength::points: return PointsLayout{4, buf[3]}.length();
    case CommandLength::fill_chunk: return FillChunk{6, buf[1], 0, static_cast<int>(u16_at(buf, 4))}.length();
  }
  return spec.size;
}

}  // namespace

std::optional<FillChunk> read_fill_chunk(ByteView buf, int fw_major) {
  if (buf.size() < 6) return std::nullopt;
  const FillChunk older{6, buf[1], static_cast<int>(u16_at(buf, 2)), static_cast<int>(u16_at(buf, 4))};
  // The newer header needs a seventh byte, so with exactly six only the older layout can be read.
  if (buf.size() == 6) {
    if (older.length() <= buf.size()) return older;
    return std::nullopt;
  }
  const FillChunk newer{7, static_cast<int>(u16_at(buf, 1)), static_cast<int>(u16_at(buf, 3)),
                        static_cast<int>(u16_at(buf, 5))};
  const bool prefer_newer = fw_major > 34;
  const bool older_complete = older.length() <= buf.size();
  const bool newer_complete = newer.length() <= buf.size();
  // The firmware generation decides only when both layouts are complete; otherwise the complete
  // one is taken, whatever the firmware.
  if (older_complete && newer_complete) return prefer_newer ? newer : older;
  if (older_complete) return older;
  if (newer_complete) return newer;
  return std::nullopt;
}

std::optional<PointsLayout> choose_points_layout(ByteView buf) {
  if (buf.size() < 4) return std::nullopt;
  const PointsLayout a{4, buf[3]};
  const bool a_fits = a.length() <= buf.size();
  std::optional<PointsLayout> b;
  if (buf.size() >= 6) b = PointsLayout{6, static_cast<int>(u16_at(buf, 4))};
  const bool b_fits = b && b->length() <= buf.size();

  // One fitting layout settles it. Past these tests either both fit or neither does, so b holds a
  // value when it is dereferenced below.
  if (a_fits && !b_fits) return a;
  if (b_fits && !a_fits) return b;
  if (!a_fits) return std::nullopt;

  // Both fit: the layout after whose end the stream plausibly goes on wins; ties go to A.
  auto plausible = [&](const PointsLayout& l) {
    // The end-of-buffer test comes first and keeps the index in range: a layout that fills the
    // buffer has no next byte to look at.
    return l.length() == buf.size() || is_known_out_opcode(buf[l.length()]);
  };
  const bool a_ok = plausible(a);
  const bool b_ok = plausible(*b);
  if (b_ok && !a_ok) return b;
  return a;
}

// Returns 0 for an empty buffer, an unknown opcode and an incomplete command alike;
// announced_length helps to tell these apart.
size_t command_length(ByteView buf, int fw_major) {
  const CommandSpec* spec = buf.empty() ? nullptr : find_command(buf[0]);
  if (!spec) return 0;
  // Most commands on the link are of fixed length.
  if (spec->length == CommandLength::fixed) return buf.size() >= spec->size ? spec->size : 0;
  // The readers below index the header unchecked, so it must be here in full.
  if (buf.size() < header_length(*spec)) return 0;
  // Two layouts that differ in their headers: which one is read depends on what is there.
  if (spec->length == CommandLength::fill_chunk) {
    const auto chunk = read_fill_chunk(buf, fw_major);
    return chunk ? chunk->length() : 0;
  }
  if (spec->length == CommandLength::points) {
    const auto layout = choose_points_layout(buf);
    return layout ? layout->length() : 0;
  }
  const size_t length = length_from_header(*spec, buf);
  return buf.size() >= length ? length : 0;
}

// Gives nullopt when the opcode is unknown or the header isn't complete yet. For an incomplete
// command with two layouts the result is an expectation: as more bytes arrive, command_length may
// settle on the other layout and another length.
std::optional<size_t> announced_length(ByteView buf, int fw_major) {
  if (const size_t complete = command_length(buf, fw_major)) return complete;
  const CommandSpec* spec = buf.empty() ? nullptr : find_command(buf[0]);
  if (!spec) return std::nullopt;
  if (spec->length == CommandLength::fixed) return spec->size;
  if (buf.size() < header_length(*spec)) return std::nullopt;
  // Seven bytes are needed because the newer layout's count lies in bytes 5 and 6. With fewer, or
  // on older firmware, the older layout's count is used.
  if (spec->length == CommandLength::fill_chunk && fw_major > 34 && buf.size() >= 7) {
    return FillChunk{7, 0, 0, static_cast<int>(u16_at(buf, 5))}.length();
  }
  return length_from_header(*spec, buf);
}

}  // namespace ostrelws
