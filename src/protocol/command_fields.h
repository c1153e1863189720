#pragma once
// The fields the command table names for a command, read from its bytes on demand: what the
// command list shows ("object_id", "x", "text", ...) and what the describer says. Nothing is
// copied until a field is asked for: the describer runs for every logged command.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/byte_readers.h"
#include "base/bytes.h"
#include "protocol/command_table.h"

namespace ostrelws {

// Whole numbers (u8, u16, u32), reals (fx16) and texts (object type names, SET_TEXT).
using FieldValue = std::variant<int64_t, double, std::string>;

// Throw std::logic_error naming the key.
[[noreturn]] void missing_field(std::string_view key);
[[noreturn]] void wrong_type(const CommandField& field);

class CommandFields {
 public:
  // The fields of opcode's table entry (a log line names the opcode beside the bytes);
  // nullopt for a command without fields, an unknown opcode, or a command too short to hold
  // its header and every field.
  static std::optional<CommandFields> of(int opcode, ByteView command);

  std::span<const CommandField> fields() const { return spec_->fields; }
  FieldValue value(const CommandField& field) const;

  // By key and of the key's type; a key the command does not have, or asked for as
  // another type, is a programming error.
  // Inline, as the describer asks by literal keys for every logged command.
  [[gnu::always_inline]] int64_t number(std::string_view key) const { return number_of(find(key)); }
  [[gnu::always_inline]] double real(std::string_view key) const { return real_of(find(key)); }
  std::string text(std::string_view key) const;

 private:
  CommandFields(const CommandSpec& spec, ByteView command) : spec_(&spec), command_(command) {}

  int64_t number_of(const CommandField& field) const {
    switch (field.type) {
      case FieldType::u8: return command_[field.offset];
      case FieldType::u16: return _u16_le(command_, field.offset);
      case FieldType::u32: return _u32_le(command_, field.offset);
      default: wrong_type(field);
    }
  }
  double real_of(const CommandField& field) const {
    if (field.type != FieldType::fx16) wrong_type(field);
    return _fx16(_i16_le(command_, field.offset));
  }

  [[gnu::always_inline]] const CommandField& find(std::string_view key) const {
    for (const CommandField& field : spec_->fields) {
      if (field.key == key) return field;
    }
    missing_field(key);
  }

  const CommandSpec* spec_;
  ByteView command_;
};

}  // namespace ostrelws
