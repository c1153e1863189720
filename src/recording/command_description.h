#pragma once
// Readable descriptions and a few structured fields per command, for the log files and
// the replay list.
#include <nlohmann/json.hpp>
#include <string>

#include "base/bytes.h"

namespace ostrelws {

// Falls back to the protocol's name of the opcode when the command is too short or
// cannot be decoded.
std::string get_command_description(int opcode, ByteView data);

// The command table's name, or "UNKNOWN_0x{opcode:02X}".
std::string command_label(int opcode);

// Keys by command: "object_id", "x", "text", "animator_id", ...; empty for commands
// without fields.
nlohmann::ordered_json extract_ui_fields(int opcode, ByteView data);

}  // namespace ostrelws
