/*
 * Turns the bytes of one command into a line of readable text and into a JSON object of its
 * fields. get_command_description asks describe for the text, which chooses by opcode: most texts
 * use values decoded by CommandFields, while uploads, ZLIB blocks and animator commands read
 * payload bytes by offset. When no text comes back or decoding throws, command_label supplies the
 * name. extract_ui_fields takes a separate path over the same CommandFields.
 */
#include "recording/command_description.h"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <variant>

#include "base/byte_readers.h"
#include "protocol/command_fields.h"
#include "protocol/command_table.h"
#include "base/utf8.h"

namespace ostrelws {
namespace {

// Counted by utf8_length, not in bytes. A text of 30 stays whole; one of 31 becomes its first 30
// plus three dots.
constexpr size_t TEXT_CUT = 30;

// The position is the animator type number, so the order must stay: 5 is ALPHA, 34 is PEN_SIZE.
// The empty first entry keeps the numbers aligned; type 0 is printed as "type_0".
constexpr std::array<std::string_view, 35> ANIMATOR_TYPE_NAMES{
    "",           "X",          "Y",          "W",           "H",           "ALPHA",        "R",
    "G",          "B",          "RX",         "RY",          "A0",          "A1",           "SCALE_FONT",
    "SPRITE",     "MAT_SCALE",  "MAT_SX",     "MAT_SY",      "MAT_SZ",      "MAT_DX",       "MAT_DY",
    "MAT_DZ",     "MAT_RX",     "MAT_RY",     "MAT_RZ",      "WORLD_VEC_DX", "WORLD_VEC_DY", "WORLD_VEC_DZ",
    "GRAD_ALPHA", "GRAD_RED",   "GRAD_GREEN", "GRAD_BLUE",   "GRAD_SIZE",   "GRAD_ANGLE",   "PEN_SIZE",
};

double fixed(ByteView d, size_t at) { return _fx16(_i16_le(d, at)); }

std::string animator_type_name(int type) {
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

std::string cache_type_name(int type, std::string_view other_prefix) {
  if (type == CACHE_TYPE_IMAGE) return "IMAGE";
  if (type == CACHE_TYPE_FONT) return "FONT";
  return fmt::format("{}{}", other_prefix, type);
}

// The payload's layout follows the flags, so delta and limit are read by variant here.
std::string describe_animator(ByteView d, const CommandFields& f) {
  const int64_t obj = f.number("object_id"), anim = f.number("animator_id");
  const int type = static_cast<int>(f.number("animator_type")), flags = d[6];
  const std::string tname = animator_type_name(type);
  double delta = 0, limit = 0;
  // The small form holds two 16-bit values and ends at byte 12, the full form two floats ending at
  // 16. The small flag is tried first; a flagged command too short for its values falls on to the
  // reset and link texts.
  if ((flags & ANIM_FLAG_SMALL) && d.size() >= 12) {
    delta = fixed(d, 8);
    limit = fixed(d, 10);
  } else if ((flags & ANIM_FLAG_FULL) && d.size() >= 16) {
    delta = _f32_le(d, 8);
    limit = _f32_le(d, 12);
  } else if (obj == 0xFFFF && type == 0) {
    // Object 0xFFFF with type 0 marks a reset of one animator; animator id 0xFFFF as well widens
    // it to all of them.
    return anim == 0xFFFF ? "Reset animator ALL" : fmt::format("Reset animator id={}", anim);
  } else {
    return fmt::format("Link animator id={} obj={} type={}", anim, obj, tname);
  }
  return fmt::format("Set animator id={} obj={} type={} delta={:.3f} limit={:.3f} skip={}", anim, obj, tname, delta,
                     limit, d[7]);
}

std::string describe_update(ByteView d, const CommandFields& f) {
  const int64_t first = f.number("animator_id0"), last = f.number("animator_id1");
  // Everything sits one byte earlier than in describe_animator: flags at 5, skip at 6, values from
  // 7.
  const int flags = d[5];
  double delta, limit;
  if ((flags & ANIM_FLAG_SMALL) && d.size() >= 11) {
    delta = fixed(d, 7);
    limit = fixed(d, 9);
  } else if (d.size() >= 15) {
    // Without the small flag, length alone decides for floats: 7 + 4 + 4 = 15 bytes. A
    // small-flagged command under 11 bytes cannot reach 15 either, so its text has only the ids.
    delta = _f32_le(d, 7);
    limit = _f32_le(d, 11);
  } else {
    return fmt::format("Update animators id={}..{}", first, last);
  }
  return fmt::format("Update animators id={}..{} delta={:.3f} limit={:.3f} skip={}", first, last, delta, limit, d[6]);
}

std::string describe_upload(ByteView d) {
  if (d.size() < 5) return fmt::format("Upload Cache ({} bytes)", d.size());
  // Flags 0x0203 read as cache type 2, slot 3; index 0x8004 reads as chunk 4 (LAST), its top bit
  // marking the last chunk. The byte count printed is the one the header states, not the payload's
  // size, and is 0 when the command ends before byte 7.
  const int flags = _u16_le(d, 1), index = _u16_le(d, 3);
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

std::string cut_text(std::string text) {
  if (utf8_length(text) > TEXT_CUT) text = std::string(utf8_prefix(text, TEXT_CUT)) + "...";
  return text;
}

// Empty when the command is not described beyond its name.
std::string describe(int op, ByteView d) {
  const size_t n = d.size();
  const std::optional<CommandFields> fields = CommandFields::of(op, d);
  // The upload describes whatever part of its header is there; the others need their fields.
  if (op == OUT_OPCODE_UPLOAD_CACHE) return describe_upload(d);
  // The length printed is that of the whole command, header included. A shorter ZLIB command has
  // no case in the switch below, so it is listed by its plain name.
  if (op == OUT_OPCODE_ZLIB && n >= 4) {
    return fmt::format("ZLIB packet (reset={}, len={})", (_u16_le(d, 2) & 0x8000) ? "True" : "False", n);
  }
  if (!fields) return {};
  const CommandFields& f = *fields;
  // A lambda, so that cases which print no object id, such as OUT_OPCODE_CACHE_ACTIVE, do not ask
  // for the field.
  const auto id = [&] { return f.number("object_id"); };
  switch (op) {
    case OUT_OPCODE_ADD_OBJECT:
      return fmt::format("Add object id={} type={} after={}", id(), f.text("item_type"), f.number("after_id"));
    case OUT_OPCODE_REMOVE_OBJECT: return fmt::format("Remove object id={}", id());
    case OUT_OPCODE_SET_OBJECT_COLOR: return fmt::format("Set color id={} argb=0x{:08X}", id(), f.number("color_hex"));
    case OUT_OPCODE_SET_OBJECT_XY: return fmt::format("Set XY id={} x={:.1f} y={:.1f}", id(), f.real("x"), f.real("y"));
    case OUT_OPCODE_SET_OBJECT_PEN: return fmt::format("Set pen id={} size={:.1f}", id(), f.real("pen_size"));
    case OUT_OPCODE_SET_OBJECT_TEXT: return fmt::format("Set text id={} text='{}'", id(), cut_text(f.text("text")));
    case OUT_OPCODE_SET_OBJECT_TEXTURE: return fmt::format("Set texture id={} slot={}", id(), f.number("slot"));
    case OUT_OPCODE_SET_OBJECT_RECT:
      return fmt::format("Set rect id={} w={:.1f} h={:.1f} r={:.1f}", id(), f.real("w"), f.real("h"), f.real("r"));
    case OUT_OPCODE_SET_OBJECT_RADIAL:
      return fmt::format("Set radial id={} rx={:.1f} ry={:.1f}", id(), f.real("rx"), f.real("ry"));
    case OUT_OPCODE_SET_OBJECT_VEC:
      return fmt::format("Set vec id={} type={} x={:.1f} y={:.1f}", id(), vec_name(static_cast<int>(f.number("vec_type"))),
                         f.real("x"), f.real("y"));
    case OUT_OPCODE_CACHE_ACTIVE:
      return fmt::format("{} {} cache={} -> target={}", f.number("active") ? "Activate" : "Deactivate",
                         cache_type_name(static_cast<int>(f.number("cache_type")), "type"), f.number("cache"),
                         f.number("target"));
    case OUT_OPCODE_SET_ANIMATOR: return describe_animator(d, f);
    case OUT_OPCODE_UPDATE_ANIMATORS: return describe_update(d, f);
    case OUT_OPCODE_ENABLE_DEVICE:
      return fmt::format("{} {} (val=0x{:02x})", f.number("enable") ? "Enable" : "Disable",
                         device_name(static_cast<int>(f.number("dev"))), f.number("value"));
    default: return {};
  }
}

}  // namespace

std::string get_command_description(int opcode, ByteView data) {
  try {
    std::string text = describe(opcode, data);
    if (!text.empty()) return text;
  } catch (const std::exception&) {
    // A malformed command is still listed, by name.
  }
  return command_label(opcode);
}

std::string command_label(int opcode) {
  const std::string_view name = command_name(opcode);
  return name.empty() ? fmt::format("UNKNOWN_0x{:02X}", opcode) : std::string(name);
}

nlohmann::ordered_json extract_ui_fields(int opcode, ByteView d) {
  // An explicit object, so that a command without fields gives {} rather than null;
  // parse_command_stream hands the result to update, which accepts only objects.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  const std::optional<CommandFields> fields = CommandFields::of(opcode, d);
  if (!fields) return out;
  for (const CommandField& field : fields->fields()) {
    // The JSON value takes the type the variant holds, and keys keep the order of fields(). A
    // field not marked listed can still appear in the description.
    if (field.listed) std::visit([&](const auto& value) { out[std::string(field.key)] = value; }, fields->value(field));
  }
  return out;
}

}  // namespace ostrelws
