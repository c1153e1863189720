#pragma once
// The recorder's own opcode table. It names a few opcodes differently from the link
// vocabulary, and log files and replay lists written by earlier sessions depend on these
// names, so it is kept apart rather than derived from the vocabulary.
#include <string>
#include <string_view>

namespace ostrelws {

// Size -1: the command's length follows from its header.
struct LoggerOpcode {
  std::string_view name;
  int size;
};

// Nullptr for opcodes the table does not list.
const LoggerOpcode* logger_opcode(int opcode);

// The table's name or "UNKNOWN_0x{opcode:02X}".
std::string logger_op_name(int opcode);

// The protocol's name or "UNKNOWN_0x{opcode:02X}".
std::string protocol_op_name(int opcode);

}  // namespace ostrelws
