/*
 * Reads named fields out of a command's bytes, guided by the command table. A table of minimum
 * sizes is built at compile time, and CommandFields::of tests a command against it once; the
 * readers then rely on that test. The object keeps a view, so the command's bytes must outlive it.
 */
#include "protocol/command_fields.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include <fmt/format.h>

#include "base/byte_readers.h"
#include "base/utf8.h"

namespace ostrelws {

namespace {

// Where the field ends; a text's own bytes may be cut short, its count byte may not.
constexpr size_t field_end(const CommandField& field) {
  switch (field.type) {
    case FieldType::u8:
    case FieldType::object_type: return field.offset + 1u;
    case FieldType::u16:
    case FieldType::fx16: return field.offset + 2u;
    case FieldType::u32: return field.offset + 4u;
    // A text counts only up to its first byte, which makes sure that the count byte just before it
    // is present.
    case FieldType::text: return field.offset;
  }
  return field.offset;
}

// The bytes a command must hold before its fields are read: its header and every field.
constexpr std::array<uint8_t, 256> FIELDS_NEED = [] {
  // Indexed by opcode; entries without a command stay 0. Sizes are stored in one byte, so a header
  // or fixed field must end within 255 bytes.
  std::array<uint8_t, 256> need{};
  for (const CommandSpec& spec : COMMAND_TABLE) {
    size_t bytes = header_length(spec);
    for (const CommandField& field : spec.fields) bytes = std::max(bytes, field_end(field));
    need[static_cast<size_t>(spec.opcode)] = static_cast<uint8_t>(bytes);
  }
  return need;
}();

std::string object_type_name(int type) {
  const auto it = OBJ_TYPE_NAMES.find(type);
  // An unlisted type still gets a readable name: 200 without an entry becomes "typ_200".
  return it != OBJ_TYPE_NAMES.end() ? std::string(it->second) : fmt::format("typ_{}", type);
}

std::string read_text(const CommandField& field, ByteView d) {
  if (field.type == FieldType::object_type) return object_type_name(d[field.offset]);
  if (field.type != FieldType::text) wrong_type(field);
  // Takes the announced count or what is left, whichever is smaller: a count of 10 with 6 bytes
  // left reads 6. The subtraction can't wrap, because of() has made sure the command reaches the
  // text's offset.
  const size_t length = std::min<size_t>(d[field.offset - 1u], d.size() - field.offset);
  return utf8_lossy(d.subspan(field.offset, length));
}

}  // namespace

void missing_field(std::string_view key) { throw std::logic_error(fmt::format("command has no field '{}'", key)); }

void wrong_type(const CommandField& field) {
  throw std::logic_error(fmt::format("field '{}' is asked for as another type", field.key));
}

std::optional<CommandFields> CommandFields::of(int opcode, ByteView command) {
  const CommandSpec* spec = find_command(opcode);
  // The order matters: the size table is indexed only after a spec was found for the opcode.
  if (!spec || spec->fields.empty() || command.size() < FIELDS_NEED[static_cast<size_t>(opcode)]) return std::nullopt;
  return CommandFields(*spec, command);
}

FieldValue CommandFields::value(const CommandField& field) const {
  switch (field.type) {
    case FieldType::fx16: return real_of(field);
    case FieldType::object_type:
    case FieldType::text: return read_text(field, command_);
    // The types left over are the whole numbers u8, u16 and u32; number_of throws for anything
    // else.
    default: return number_of(field);
  }
}

std::string CommandFields::text(std::string_view key) const { return read_text(find(key), command_); }

}  // namespace ostrelws
