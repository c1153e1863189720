#pragma once
// Cuts a run of concatenated commands apart (the content of a recorded ZLIB block) with
// the recorder's own size table, independent of the interpreter's framing.
#include <cstddef>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/bytes.h"

namespace ostrelws {

// Length of the command at the start of `data` (the rest of the stream); at least 1.
int get_packet_size(int opcode, ByteView data);

// One entry per command: "opcode", "op_name", "data", "explanation", "size" and the
// command's structured fields; at most max_entries of them (a small block can inflate to
// millions of commands).
std::vector<nlohmann::ordered_json> parse_command_stream(
    ByteView buffer, size_t max_entries = std::numeric_limits<size_t>::max());

}  // namespace ostrelws
