#include "protocol/command_fields.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "protocol/byte_readers.h"
#include "protocol/command_framing.h"
#include "protocol/utf8.h"

namespace ostrelws {

namespace {

// Where the field ends; a text's own bytes may be cut short, its count byte may not.
size_t field_end(const CommandField& field) {
  switch (field.type) {
    case FieldType::u8:
    case FieldType::object_type: return field.offset + 1u;
    case FieldType::u16:
    case FieldType::fx16: return field.offset + 2u;
    case FieldType::u32: return field.offset + 4u;
    case FieldType::text: return field.offset;
  }
  return field.offset;
}

std::string object_type_name(int type) {
  const auto it = OBJ_TYPE_NAMES.find(type);
  return it != OBJ_TYPE_NAMES.end() ? std::string(it->second) : fmt::format("typ_{}", type);
}

FieldValue read_field(const CommandField& field, ByteView d) {
  switch (field.type) {
    case FieldType::u8: return int64_t{d[field.offset]};
    case FieldType::u16: return int64_t{_u16_le(d, field.offset)};
    case FieldType::u32: return int64_t{_u32_le(d, field.offset)};
    case FieldType::fx16: return _fx16(_i16_le(d, field.offset));
    case FieldType::object_type: return object_type_name(d[field.offset]);
    case FieldType::text: {
      const size_t length = std::min<size_t>(d[field.offset - 1u], d.size() - field.offset);
      return utf8_lossy(d.subspan(field.offset, length));
    }
  }
  return int64_t{0};
}

}  // namespace

const FieldValue& CommandFields::at(std::string_view key) const {
  for (const CommandFieldValue& field : values) {
    if (field.key == key) return field.value;
  }
  throw std::logic_error(fmt::format("command has no field '{}'", key));
}

CommandFields read_command_fields(int opcode, ByteView command) {
  const CommandSpec* spec = find_command(opcode);
  if (!spec || spec->fields.empty()) return {};
  size_t needed = header_length(*spec);
  for (const CommandField& field : spec->fields) needed = std::max(needed, field_end(field));
  if (command.size() < needed) return {};
  CommandFields out;
  for (const CommandField& field : spec->fields) out.values.push_back({field.key, read_field(field, command), field.listed});
  return out;
}

}  // namespace ostrelws
