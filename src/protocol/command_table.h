#pragma once
// The one description of every phone-to-glasses command: its opcode, its name, how its
// length follows from its header (there is no length prefix on the link), and the fields
// that the command list and the describer read, with their offsets and types. The
// interpreter's framing, the describer, the replay list's splitter and the log's names
// all read this table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "protocol/vocabulary.h"

namespace ostrelws {

enum class CommandLength : uint8_t {
  fixed,             // `size` bytes
  byte_counted,      // a `size`-byte header, then as many bytes as the byte at `count_at` says
  u16_counted,       // the same with a little-endian u16 count, masked by `count_mask`
  vec,               // 24 bytes for kind 2 (byte 3), else 16
  set_animator,      // by the flags at byte 6
  update_animators,  // by the flags at byte 5
  matrix,            // 6 + 4 per element the mask at byte 4 names (9 bits for 3 x 3)
  points,            // an 8-bit (header 4) or 16-bit (header 6) point count
  fill_chunk,        // a 6- or 7-byte chunk header, by firmware generation
};

enum class FieldType : uint8_t {
  u8,
  u16,
  u32,
  fx16,         // signed 16-bit, 1/16 units
  object_type,  // u8 shown by its object type name
  text,         // as many bytes as the byte before it says, cut at the command's end
};

struct CommandField {
  std::string_view key;  // the key in the command list ("object_id", "x", ...)
  uint8_t offset;
  FieldType type;
  bool listed = true;  // false: read by the describer only
};

struct CommandSpec {
  int opcode;
  std::string_view name;
  CommandLength length;
  uint8_t size = 0;  // fixed: the length; counted: the header before the counted bytes
  uint8_t count_at = 0;
  uint16_t count_mask = 0xFFFF;
  std::span<const CommandField> fields = {};
};

namespace command_fields {
using enum FieldType;
inline constexpr CommandField ENABLE_DEVICE[] = {{"dev", 1, u8, false}, {"enable", 2, u8, false}, {"value", 3, u8, false}};
inline constexpr CommandField ADD_OBJECT[] = {{"object_id", 2, u16}, {"after_id", 4, u16}, {"item_type", 1, object_type}};
inline constexpr CommandField REMOVE_OBJECT[] = {{"object_id", 1, u16}};
inline constexpr CommandField SET_COLOR[] = {{"object_id", 1, u16}, {"color_hex", 3, u32}};
inline constexpr CommandField SET_XY[] = {{"object_id", 1, u16}, {"x", 3, fx16}, {"y", 5, fx16}};
inline constexpr CommandField SET_PEN[] = {{"object_id", 1, u16}, {"pen_size", 4, fx16}};
inline constexpr CommandField SET_TEXT[] = {{"object_id", 1, u16}, {"text", 7, text}};
inline constexpr CommandField SET_TEXTURE[] = {{"object_id", 1, u16, false}, {"slot", 3, u8, false}};
inline constexpr CommandField UPDATE_ANIMATORS[] = {{"animator_id0", 1, u16}, {"animator_id1", 3, u16}};
inline constexpr CommandField SET_RECT[] = {{"object_id", 1, u16}, {"w", 3, fx16}, {"h", 5, fx16}, {"r", 7, fx16}};
inline constexpr CommandField SET_RADIAL[] = {{"object_id", 1, u16, false}, {"rx", 3, fx16, false}, {"ry", 5, fx16, false}};
inline constexpr CommandField SET_ANIMATOR[] = {{"object_id", 1, u16}, {"animator_id", 3, u16}, {"animator_type", 5, u8}};
inline constexpr CommandField SET_VEC[] = {{"object_id", 1, u16}, {"vec_type", 3, u8}, {"x", 4, fx16}, {"y", 6, fx16}};
inline constexpr CommandField CACHE_ACTIVE[] = {
    {"cache", 1, u8, false}, {"cache_type", 2, u8, false}, {"active", 3, u8, false}, {"target", 4, u16, false}};
}  // namespace command_fields

inline constexpr std::array<CommandSpec, 35> COMMAND_TABLE{{
    {OUT_OPCODE_SYSTEM_INFO, "SYSTEM_INFO", CommandLength::fixed, 3},
    {OUT_OPCODE_HANDSHAKE, "HANDSHAKE", CommandLength::fill_chunk},
    {OUT_OPCODE_ENABLE_DEVICE, "ENABLE_DEVICE", CommandLength::fixed, 4, 0, 0xFFFF, command_fields::ENABLE_DEVICE},
    {OUT_OPCODE_SET_SESSION_PARAM, "SET_SESSION_PARAM", CommandLength::fixed, 18},
    {OUT_OPCODE_UPLOAD_OTA, "UPLOAD_OTA", CommandLength::fill_chunk},
    {OUT_OPCODE_OTA_START, "OTA_START", CommandLength::fixed, 6},
    {OUT_OPCODE_RTT, "RTT", CommandLength::fixed, 19},
    {OUT_OPCODE_ADD_OBJECT, "ADD_OBJECT", CommandLength::fixed, 6, 0, 0xFFFF, command_fields::ADD_OBJECT},
    {OUT_OPCODE_REMOVE_OBJECT, "REMOVE_OBJECT", CommandLength::fixed, 3, 0, 0xFFFF, command_fields::REMOVE_OBJECT},
    {OUT_OPCODE_SET_OBJECT_COLOR, "SET_COLOR", CommandLength::fixed, 7, 0, 0xFFFF, command_fields::SET_COLOR},
    {OUT_OPCODE_SET_OBJECT_XY, "SET_XY", CommandLength::fixed, 7, 0, 0xFFFF, command_fields::SET_XY},
    {OUT_OPCODE_SET_OBJECT_PEN, "SET_PEN", CommandLength::fixed, 6, 0, 0xFFFF, command_fields::SET_PEN},
    {OUT_OPCODE_SET_OBJECT_POINTS, "SET_POINTS", CommandLength::points},
    {OUT_OPCODE_SET_OBJECT_TEXT, "SET_TEXT", CommandLength::byte_counted, 7, 6, 0xFFFF, command_fields::SET_TEXT},
    {OUT_OPCODE_SET_OBJECT_TEXTURE, "SET_TEXTURE", CommandLength::fixed, 13, 0, 0xFFFF, command_fields::SET_TEXTURE},
    {OUT_OPCODE_UPDATE_ANIMATORS, "UPDATE_ANIMATORS", CommandLength::update_animators, 0, 0, 0xFFFF,
     command_fields::UPDATE_ANIMATORS},
    {OUT_OPCODE_SET_OBJECT_RECT, "SET_RECT", CommandLength::fixed, 10, 0, 0xFFFF, command_fields::SET_RECT},
    {OUT_OPCODE_SET_OBJECT_RADIAL, "SET_RADIAL", CommandLength::fixed, 11, 0, 0xFFFF, command_fields::SET_RADIAL},
    {OUT_OPCODE_SET_OBJECT_GRAD, "SET_GRAD", CommandLength::fixed, 12},
    {OUT_OPCODE_SET_ANIMATOR, "SET_ANIMATOR", CommandLength::set_animator, 0, 0, 0xFFFF, command_fields::SET_ANIMATOR},
    {OUT_OPCODE_SET_GEOMETRY, "SET_GEOMETRY", CommandLength::u16_counted, 7, 5},
    {OUT_OPCODE_SET_OBJECT_MATRIX, "SET_MATRIX", CommandLength::matrix},
    {OUT_OPCODE_SET_OBJECT_VEC, "SET_VEC", CommandLength::vec, 0, 0, 0xFFFF, command_fields::SET_VEC},
    {OUT_OPCODE_UPLOAD_CACHE, "UPLOAD_CACHE", CommandLength::fill_chunk},
    {OUT_OPCODE_CACHE_ACTIVE, "CACHE_ACTIVE", CommandLength::fixed, 6, 0, 0xFFFF, command_fields::CACHE_ACTIVE},
    // Bit 15 of the length word resets the stream and bit 14 is a flag too.
    {OUT_OPCODE_ZLIB, "ZLIB", CommandLength::u16_counted, 4, 2, 0x3FFF},
    {OUT_OPCODE_UPLOAD_VIDEO, "UPLOAD_VIDEO", CommandLength::fill_chunk},
    {OUT_OPCODE_UPLOAD_AUDIO, "UPLOAD_AUDIO", CommandLength::byte_counted, 2, 1},
    {OUT_OPCODE_USER_TEXTURE, "USER_TEXTURE", CommandLength::fixed, 8},
    {OUT_OPCODE_CAMERA_SNAP, "CAMERA_SNAP", CommandLength::fixed, 15},
    {OUT_OPCODE_UPLOAD_OTA_V2, "UPLOAD_OTA", CommandLength::fill_chunk},
    {OUT_OPCODE_PLAY_SOUND, "PLAY_SOUND", CommandLength::fixed, 7},
    {OUT_OPCODE_EYETRACKER_SNAP, "EYETRACKER_SNAP", CommandLength::fixed, 15},
    {OUT_OPCODE_IPC_FLOW, "IPC_FLOW", CommandLength::fixed, 2},
    {OUT_OPCODE_SET_OBJECT_SCREEN, "SET_OBJECT_SCREEN", CommandLength::byte_counted, 5, 4},
}};

// The bytes a command must hold before its length is known: all of a fixed one, the header
// of the others.
constexpr size_t header_length(const CommandSpec& spec) {
  switch (spec.length) {
    case CommandLength::fixed:
    case CommandLength::byte_counted:
    case CommandLength::u16_counted: return spec.size;
    case CommandLength::vec: return 4;
    case CommandLength::set_animator: return 7;
    case CommandLength::update_animators: return 6;
    case CommandLength::matrix: return 6;
    case CommandLength::points: return 4;
    case CommandLength::fill_chunk: return 6;
  }
  return spec.size;
}

namespace detail {
inline constexpr std::array<const CommandSpec*, 256> COMMAND_BY_OPCODE = [] {
  std::array<const CommandSpec*, 256> by_opcode{};
  for (const CommandSpec& spec : COMMAND_TABLE) by_opcode[static_cast<size_t>(spec.opcode)] = &spec;
  return by_opcode;
}();
}  // namespace detail

// Nullptr for an opcode the glasses do not know. Called per byte while the command parser
// resynchronises, hence a table.
constexpr const CommandSpec* find_command(int op) {
  return op >= 0 && op < 256 ? detail::COMMAND_BY_OPCODE[static_cast<size_t>(op)] : nullptr;
}

constexpr bool is_known_out_opcode(int op) { return find_command(op) != nullptr; }

// The table's name; empty for an unknown opcode (callers word the fallback as their
// readers expect it).
constexpr std::string_view command_name(int op) {
  const CommandSpec* spec = find_command(op);
  return spec ? spec->name : std::string_view{};
}

}  // namespace ostrelws
