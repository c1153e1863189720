/*
 * Turns the bytes of one command into a line of text and, separately, into a small JSON object.
 * Offsets count from the start of the command, whose byte 0 is the opcode, so the content begins
 * at byte 1. get_command_description goes through describe and its helpers, while
 * extract_ui_fields decodes the same bytes again in a switch of its own, so a change of layout has
 * to be made in both. Nothing is kept between calls.
 */
#include "recording/command_description.h"

#include <fmt/format.h>

#include <array>
#include <exception>

#include "protocol/byte_readers.h"
#include "protocol/vocabulary.h"
#include "recording/logger_opcodes.h"
#include "protocol/utf8.h"

namespace ostrelws {
namespace {

// Longest text a description shows whole, in the units of utf8_length; extract_ui_fields does not
// apply it.
constexpr size_t TEXT_CUT = 30;

// Indexed by the type number, so an entry inserted in the middle renames all types after it. The
// blank entry 0 only keeps "X" at 1.
constexpr std::array<std::string_view, 35> ANIMATOR_TYPE_NAMES{
    "",           "X",          "Y",          "W",           "H",           "ALPHA",        "R",
    "G",          "B",          "RX",         "RY",          "A0",          "A1",           "SCALE_FONT",
    "SPRITE",     "MAT_SCALE",  "MAT_SX",     "MAT_SY",      "MAT_SZ",      "MAT_DX",       "MAT_DY",
    "MAT_DZ",     "MAT_RX",     "MAT_RY",     "MAT_RZ",      "WORLD_VEC_DX", "WORLD_VEC_DY", "WORLD_VEC_DZ",
    "GRAD_ALPHA", "GRAD_RED",   "GRAD_GREEN", "GRAD_BLUE",   "GRAD_SIZE",   "GRAD_ANGLE",   "PEN_SIZE",
};

double fixed(ByteView d, size_t at) { return _fx16(_i16_le(d, at)); }

std::string obj_type_name(int type) {
  const auto it = OBJ_TYPE_NAMES.find(type);
  return it != OBJ_TYPE_NAMES.end() ? std::string(it->second) : fmt::format("typ_{}", type);
}

std::string animator_type_name(int type) {
  // Type 0 goes to the fallback because its entry is blank: 0 gives "type_0", 1 gives "X", 34
  // gives "PEN_SIZE" and 35 gives "type_35".
  if (type >= 1 && type < static_cast<int>(ANIMATOR_TYPE_NAMES.size())) return std::string(ANIMATOR_TYPE_NAMES[type]);
  return fmt::format("type_{}", type);
}

std::string device_name(int dev) {
  switch (dev) {
    case 0: return "SYSTEM";
    case 1: return "TOUCH";
    case 2: return "POWER_BTN";
    case 3: return "PROX";
    case 10: return "DISPLAY";
    case 11: return "CAMERA";
    case 16: return "MIC";
    case 17: return "QUAT";
    case 20: return "EYETRACKER";
    default: return fmt::format("dev{}", dev);
  }
}

// The prefix brings its own spacing: describe_upload passes "Type " with a blank before the
// number, the activation case passes "type" without one.
std::string cache_type_name(int type, std::string_view other_prefix) {
  if (type == CACHE_TYPE_IMAGE) return "IMAGE";
  if (type == CACHE_TYPE_FONT) return "FONT";
  return fmt::format("{}{}", other_prefix, type);
}

// The text bytes of SET_TEXT; a length beyond the command is cut at its end.
std::string command_text(ByteView d) {
  // Needs at least 7 bytes, which both callers check first; with fewer, d.size() - 7 would wrap
  // round to a huge number. A length byte of 20 in a 12-byte command yields the 5 bytes that are
  // there.
  const size_t length = d[6];
  return utf8_lossy(d.subspan(7, std::min(length, d.size() - 7)));
}

std::string describe_animator(ByteView d) {
  const int obj = _u16_le(d, 1), anim = _u16_le(d, 3), type = d[5], flags = d[6];
  const std::string tname = animator_type_name(type);
  double delta = 0, limit = 0;
  // The small form wins when both flags are set, as it does in computed_size of
  // command_stream.cpp. A command too short for the form its flags announce drops to the branches
  // below and is described without values.
  if ((flags & ANIM_FLAG_SMALL) && d.size() >= 12) {
    delta = fixed(d, 8);
    limit = fixed(d, 10);
  } else if ((flags & ANIM_FLAG_FULL) && d.size() >= 16) {
    delta = _f32_le(d, 8);
    limit = _f32_le(d, 12);
  } else if (obj == 0xFFFF && type == 0) {
    // Object 0xFFFF together with type 0 marks a reset, and animator 0xFFFF widens it to all of
    // them. Other commands without values count as a link.
    return anim == 0xFFFF ? "Reset animator ALL" : fmt::format("Reset animator id={}", anim);
  } else {
    return fmt::format("Link animator id={} obj={} type={}", anim, obj, tname);
  }
  // Only the two branches that read values get here, so there are at least 12 bytes and d[7]
  // exists.
  return fmt::format("Set animator id={} obj={} type={} delta={:.3f} limit={:.3f} skip={}", anim, obj, tname, delta,
                     limit, d[7]);
}

// Has no type byte, so flags, skip, delta and limit each sit one byte earlier than in
// describe_animator.
std::string describe_update(ByteView d) {
  const int first = _u16_le(d, 1), last = _u16_le(d, 3), flags = d[5];
  double delta, limit;
  // Without a usable small form the values are taken as floats by length alone, without a test of
  // ANIM_FLAG_FULL. From 6 to 10 bytes, or up to 14 without the small flag, only the id range is
  // shown.
  if ((flags & ANIM_FLAG_SMALL) && d.size() >= 11) {
    delta = fixed(d, 7);
    limit = fixed(d, 9);
  } else if (d.size() >= 15) {
    delta = _f32_le(d, 7);
    limit = _f32_le(d, 11);
  } else {
    return fmt::format("Update animators id={}..{}", first, last);
  }
  return fmt::format("Update animators id={}..{} delta={:.3f} limit={:.3f} skip={}", first, last, delta, limit, d[6]);
}

std::string describe_upload(ByteView d) {
  if (d.size() < 5) return fmt::format("Upload Cache ({} bytes)", d.size());
  // Both words are packed. Flags 0x0103 mean type 1 in the high byte and slot 3 in the low seven
  // bits; index 0x8002 means chunk 2 with the top bit marking the last one.
  const int flags = _u16_le(d, 1), index = _u16_le(d, 3);
  // With 5 or 6 bytes the fill count is absent and shows as 0.
  const int filled = d.size() >= 7 ? _u16_le(d, 5) : 0;
  return fmt::format("Upload {} slot {} chunk {}{} ({}B)", cache_type_name(flags >> 8, "Type "), flags & 0x7F,
                     index & 0x7FFF, (index & 0x8000) ? " (LAST)" : "", filled);
}

std::string vec_name(int kind) {
  switch (kind) {
    case 0: return "size";
    case 1: return "rad";
    case 2: return "ang";
    case 4: return "pivot";
    default: return fmt::format("v{}", kind);
  }
}

// Empty when the command is not described beyond its name.
std::string describe(int op, ByteView d) {
  const size_t n = d.size();
  // A break leads to the empty result, so a command that is too short ends up with its name only.
  // Some checks ask for more bytes than the line prints, which keeps a truncated command from
  // being described as if it were whole.
  switch (op) {
    case 16:
      if (n < 6) break;
      return fmt::format("Add object id={} type={} after={}", _u16_le(d, 2), obj_type_name(d[1]), _u16_le(d, 4));
    case 17:
      if (n < 3) break;
      return fmt::format("Remove object id={}", _u16_le(d, 1));
    case 18:
      if (n < 7) break;
      return fmt::format("Set color id={} argb=0x{:08X}", _u16_le(d, 1), _u32_le(d, 3));
    case 19:
      if (n < 7) break;
      return fmt::format("Set XY id={} x={:.1f} y={:.1f}", _u16_le(d, 1), fixed(d, 3), fixed(d, 5));
    case 20:
      if (n < 6) break;
      return fmt::format("Set pen id={} size={:.1f}", _u16_le(d, 1), fixed(d, 4));
    case 22: {
      if (n < 7) break;
      std::string text = command_text(d);
      // The cut is made with the UTF-8 helpers and not by bytes, so it cannot split a character: a
      // length of 30 stays whole, 31 becomes the first 30 and "...".
      if (utf8_length(text) > TEXT_CUT) text = std::string(utf8_prefix(text, TEXT_CUT)) + "...";
      return fmt::format("Set text id={} text='{}'", _u16_le(d, 1), text);
    }
    case 23:
      if (n < 13) break;
      return fmt::format("Set texture id={} slot={}", _u16_le(d, 1), d[3]);
    case 25:
      if (n < 10) break;
      return fmt::format("Set rect id={} w={:.1f} h={:.1f} r={:.1f}", _u16_le(d, 1), fixed(d, 3), fixed(d, 5),
                         fixed(d, 7));
    case 26:
      if (n < 11) break;
      return fmt::format("Set radial id={} rx={:.1f} ry={:.1f}", _u16_le(d, 1), fixed(d, 3), fixed(d, 5));
    case 31:
      // extract_ui_fields is content with 8 bytes here, so a command of 8 to 14 bytes has fields
      // but only its name as text.
      if (n < 15) break;
      return fmt::format("Set vec id={} type={} x={:.1f} y={:.1f}", _u16_le(d, 1), vec_name(d[3]), fixed(d, 4),
                         fixed(d, 6));
    case 32:
      return describe_upload(d);
    case 33:
      if (n < 6) break;
      return fmt::format("{} {} cache={} -> target={}", d[3] ? "Activate" : "Deactivate", cache_type_name(d[2], "type"),
                         d[1], _u16_le(d, 4));
    case 28:
      if (n < 7) break;
      return describe_animator(d);
    case 24:
      if (n < 6) break;
      return describe_update(d);
    case 34:
      if (n < 4) break;
      // The length printed is that of the bytes passed in, the 4-byte header included, and not the
      // length field stored beside the reset bit.
      return fmt::format("ZLIB packet (reset={}, len={})", (_u16_le(d, 2) & 0x8000) ? "True" : "False", n);
    case 3:
      if (n < 4) break;
      return fmt::format("{} {} (val=0x{:02x})", d[2] ? "Enable" : "Disable", device_name(d[1]), d[3]);
    default:
      break;
  }
  return {};
}

}  // namespace

std::string get_command_description(int opcode, ByteView data) {
  try {
    std::string text = describe(opcode, data);
    if (!text.empty()) return text;
  } catch (const std::exception&) {
    // A malformed command is still listed, by name.
  }
  return protocol_op_name(opcode);
}

nlohmann::ordered_json extract_ui_fields(int opcode, ByteView d) {
  // Declared outside the try block so that keys set before an exception survive it. The keys keep
  // the order in which they are assigned below.
  nlohmann::ordered_json f = nlohmann::ordered_json::object();
  const size_t n = d.size();
  try {
    switch (opcode) {
      case 16:
        if (n < 6) break;
        f["object_id"] = _u16_le(d, 2);
        f["after_id"] = _u16_le(d, 4);
        // The type goes out as a name here, whereas vec_type and animator_type below go out as
        // plain numbers.
        f["item_type"] = obj_type_name(d[1]);
        break;
      case 17:
        if (n < 3) break;
        f["object_id"] = _u16_le(d, 1);
        break;
      case 18:
        if (n < 7) break;
        f["object_id"] = _u16_le(d, 1);
        // The number itself, despite the key; only the description writes it in hexadecimal.
        f["color_hex"] = _u32_le(d, 3);
        break;
      case 19:
        if (n < 7) break;
        f["object_id"] = _u16_le(d, 1);
        f["x"] = fixed(d, 3);
        f["y"] = fixed(d, 5);
        break;
      case 20:
        if (n < 6) break;
        f["object_id"] = _u16_le(d, 1);
        f["pen_size"] = fixed(d, 4);
        break;
      case 22:
        if (n < 7) break;
        f["object_id"] = _u16_le(d, 1);
        f["text"] = command_text(d);
        break;
      case 25:
        if (n < 10) break;
        f["object_id"] = _u16_le(d, 1);
        f["w"] = fixed(d, 3);
        f["h"] = fixed(d, 5);
        f["r"] = fixed(d, 7);
        break;
      case 31:
        if (n < 8) break;
        f["object_id"] = _u16_le(d, 1);
        f["vec_type"] = d[3];
        f["x"] = fixed(d, 4);
        f["y"] = fixed(d, 6);
        break;
      case 28:
        if (n < 7) break;
        f["object_id"] = _u16_le(d, 1);
        f["animator_id"] = _u16_le(d, 3);
        f["animator_type"] = d[5];
        break;
      case 24:
        if (n < 6) break;
        f["animator_id0"] = _u16_le(d, 1);
        f["animator_id1"] = _u16_le(d, 3);
        break;
      default:
        break;
    }
  } catch (const std::exception&) {
    // Whatever was read before the failure is kept.
  }
  return f;
}

}  // namespace ostrelws
