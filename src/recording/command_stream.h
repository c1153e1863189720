#pragma once
// Cuts a run of concatenated commands apart (the content of a recorded ZLIB block) with
// the recorder's own size table, independent of the interpreter's framing.
#include <nlohmann/json.hpp>
#include <vector>

#include "protocol/bytes.h"

namespace ostrelws {

// Length of the command at the start of `data` (the rest of the stream); at least 1.
int get_packet_size(int opcode, ByteView data);

// One entry per command: "opcode", "op_name", "data", "explanation", "size" and the
// command's structured fields.
std::vector<nlohmann::ordered_json> parse_command_stream(ByteView buffer);

}  // namespace ostrelws
