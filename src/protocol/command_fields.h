#pragma once
// The fields the command table names for a command, read from its bytes: what the command
// list shows ("object_id", "x", "text", ...) and what the describer says.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/bytes.h"

namespace ostrelws {

// Whole numbers (u8, u16, u32), reals (fx16) and texts (object type names, SET_TEXT).
using FieldValue = std::variant<int64_t, double, std::string>;

struct CommandFieldValue {
  std::string_view key;
  FieldValue value;
  bool listed;
};

struct CommandFields {
  std::vector<CommandFieldValue> values;  // in the table's order

  bool empty() const { return values.empty(); }
  // The field of that key; a key the command does not have is a programming error.
  const FieldValue& at(std::string_view key) const;
  int64_t number(std::string_view key) const { return std::get<int64_t>(at(key)); }
  double real(std::string_view key) const { return std::get<double>(at(key)); }
  const std::string& text(std::string_view key) const { return std::get<std::string>(at(key)); }
};

// The fields of opcode's table entry (a log line names the opcode beside the bytes).
// Empty for a command without fields, an unknown opcode, or a command too short to hold
// its header and every field.
CommandFields read_command_fields(int opcode, ByteView command);

}  // namespace ostrelws
