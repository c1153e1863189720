/*
 * Finds where the command at the front of a buffer ends, from the command's own bytes.
 * command_length tries the fixed table first, then the rule for the opcode, and leaves the two
 * families with ambiguous headers to read_fill_chunk and choose_points_layout, which weigh two
 * readings against the bytes present. A result is either a length that fits in the buffer or 0 /
 * nullopt, so the caller can cut that many bytes directly. Nothing is remembered between calls: an
 * incomplete command is measured again from its first byte.
 */
#include "parser/framing.h"

#include <bit>
#include <cstdint>

#include "protocol/vocabulary.h"

namespace ostrelws {

namespace {

// Callers check the size first, so these read unchecked.
unsigned u16_at(ByteView b, size_t i) { return b[i] | (b[i + 1] << 8); }

// Fixed command lengths by opcode; 0 for variable or unknown opcodes.
constexpr size_t fixed_length(int op) {
  // Lengths count the opcode byte itself.
  switch (op) {
    case OUT_OPCODE_SYSTEM_INFO: return 3;
    case OUT_OPCODE_ENABLE_DEVICE: return 4;
    case OUT_OPCODE_SET_SESSION_PARAM: return 18;
    case OUT_OPCODE_OTA_START: return 6;
    case OUT_OPCODE_RTT: return 19;
    case OUT_OPCODE_ADD_OBJECT: return 6;
    case OUT_OPCODE_REMOVE_OBJECT: return 3;
    case OUT_OPCODE_SET_OBJECT_COLOR: return 7;
    case OUT_OPCODE_SET_OBJECT_XY: return 7;
    case OUT_OPCODE_SET_OBJECT_PEN: return 6;
    case OUT_OPCODE_SET_OBJECT_TEXTURE: return 13;
    case OUT_OPCODE_SET_OBJECT_RECT: return 10;
    case OUT_OPCODE_SET_OBJECT_RADIAL: return 11;
    case OUT_OPCODE_SET_OBJECT_GRAD: return 12;
    case OUT_OPCODE_CACHE_ACTIVE: return 6;
    case OUT_OPCODE_USER_TEXTURE: return 8;
    case OUT_OPCODE_CAMERA_SNAP: return 15;
    case OUT_OPCODE_PLAY_SOUND: return 7;
    case OUT_OPCODE_EYETRACKER_SNAP: return 15;
    case OUT_OPCODE_IPC_FLOW: return 2;
    default: return 0;
  }
}

// total when that many bytes are present, else 0 (incomplete).
size_t if_present(ByteView buf, size_t total) { return buf.size() >= total ? total : 0; }

// SMALL is tested before FULL, so a command with both bits has the small form. With neither, the
// command ends at its flags byte and QUAD has no effect.
size_t set_animator_length(int flags) {
  const bool quad = flags & ANIM_FLAG_QUAD;
  if (flags & ANIM_FLAG_SMALL) return quad ? 14 : 12;
  if (flags & ANIM_FLAG_FULL) return quad ? 20 : 16;
  return 7;
}

// Unlike in set_animator_length, FULL is not consulted: whatever is not SMALL has the long form.
size_t update_animators_length(int flags) {
  const bool quad = flags & ANIM_FLAG_QUAD;
  if (flags & ANIM_FLAG_SMALL) return quad ? 13 : 11;
  return quad ? 19 : 15;
}

// Only elements whose bit is set are sent, 4 bytes each. For a 3 x 3 matrix, bits above 8 add no
// length: 0x0213 is cut to 0x013, three elements, so 6 + 12 = 18 bytes. handle_set_matrix applies
// the same mask; the two must agree.
size_t matrix_length(ByteView buf) {
  const unsigned flags = buf[3];
  const unsigned used = u16_at(buf, 4) & ((flags & MAT_FLAG_4x4) ? 0xFFFFu : 0x1FFu);
  return 6 + 4 * static_cast<size_t>(std::popcount(used));
}

}  // namespace

std::optional<FillChunk> read_fill_chunk(ByteView buf, int fw_major) {
  if (buf.size() < 6) return std::nullopt;
  const FillChunk older{6, buf[1], static_cast<int>(u16_at(buf, 2)), static_cast<int>(u16_at(buf, 4))};
  // The newer header needs a seventh byte, so six bytes can only be an older chunk without
  // payload.
  if (buf.size() == 6) {
    if (older.length() <= buf.size()) return older;
    return std::nullopt;
  }
  const FillChunk newer{7, static_cast<int>(u16_at(buf, 1)), static_cast<int>(u16_at(buf, 3)),
                        static_cast<int>(u16_at(buf, 5))};
  const bool prefer_newer = fw_major > 34;
  const bool older_complete = older.length() <= buf.size();
  const bool newer_complete = newer.length() <= buf.size();
  // The firmware number only breaks a tie. After the opcode, 01 00 00 02 00 AA BB reads as an
  // older chunk with 2 payload bytes, length 8, or as a newer one with 0xAA00; only the first is
  // complete, so it is taken even for firmware 35.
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

  if (a_fits && !b_fits) return a;
  if (b_fits && !a_fits) return b;
  if (!a_fits) return std::nullopt;

  // Both fit: the layout after whose end the stream plausibly goes on wins; ties go to A.
  auto plausible = [&](const PointsLayout& l) {
    // Indexing is in range: both layouts fit here, so a length other than the buffer's size is
    // smaller than it.
    return l.length() == buf.size() || is_known_out_opcode(buf[l.length()]);
  };
  // Take a 10-byte buffer with 0 at byte 3 and 1, 0 at bytes 4 and 5: A ends at 4, B at 10. B is
  // plausible because it reaches the end, A only if 1 is an opcode.
  const bool a_ok = plausible(a);
  const bool b_ok = plausible(*b);
  if (b_ok && !a_ok) return b;
  return a;
}

// An unknown opcode gives 0 just like an incomplete command, so _drain sorts unknown ones out
// first; otherwise it would wait on them.
size_t command_length(ByteView buf, int fw_major) {
  if (buf.empty()) return 0;
  const int op = buf[0];
  if (const size_t fixed = fixed_length(op)) return if_present(buf, fixed);

  switch (op) {
    case OUT_OPCODE_HANDSHAKE:
    case OUT_OPCODE_UPLOAD_OTA:
    case OUT_OPCODE_UPLOAD_CACHE:
    case OUT_OPCODE_UPLOAD_VIDEO:
    case OUT_OPCODE_UPLOAD_OTA_V2: {
      const auto chunk = read_fill_chunk(buf, fw_major);
      return chunk ? chunk->length() : 0;
    }
    case OUT_OPCODE_SET_OBJECT_POINTS: {
      const auto layout = choose_points_layout(buf);
      return layout ? layout->length() : 0;
    }
    case OUT_OPCODE_SET_OBJECT_TEXT:
      // The size test guards the read of the length byte; the same holds for the cases below.
      return buf.size() < 7 ? 0 : if_present(buf, 7 + size_t{buf[6]});
    case OUT_OPCODE_SET_OBJECT_SCREEN:
      return buf.size() < 5 ? 0 : if_present(buf, 5 + size_t{buf[4]});
    case OUT_OPCODE_UPLOAD_AUDIO:
      return buf.size() < 2 ? 0 : if_present(buf, 2 + size_t{buf[1]});
    case OUT_OPCODE_SET_GEOMETRY:
      return buf.size() < 7 ? 0 : if_present(buf, 7 + size_t{u16_at(buf, 5)});
    case OUT_OPCODE_ZLIB:
      // Bit 15 of this field is the restart flag read by _handle_zlib; with bit 14 masked too, a
      // block holds at most 16383 bytes.
      return buf.size() < 4 ? 0 : if_present(buf, 4 + size_t{u16_at(buf, 2) & 0x3FFFu});
    case OUT_OPCODE_SET_OBJECT_VEC:
      return buf.size() < 4 ? 0 : if_present(buf, buf[3] == 2 ? 24 : 16);
    case OUT_OPCODE_SET_ANIMATOR:
      return buf.size() < 7 ? 0 : if_present(buf, set_animator_length(buf[6]));
    case OUT_OPCODE_UPDATE_ANIMATORS:
      return buf.size() < 6 ? 0 : if_present(buf, update_animators_length(buf[5]));
    case OUT_OPCODE_SET_OBJECT_MATRIX:
      return buf.size() < 6 ? 0 : if_present(buf, matrix_length(buf));
    default:
      return 0;
  }
}

}  // namespace ostrelws
