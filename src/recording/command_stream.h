#pragma once
// Cuts a run of concatenated commands apart (the content of a recorded ZLIB block) with
// the interpreter's own framing.
#include <cstddef>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/bytes.h"

namespace ostrelws {

// One entry per command: "opcode", "op_name", "data", "explanation", "size" and the
// command's structured fields; at most max_entries of them (a small block can inflate to
// millions of commands).
std::vector<nlohmann::ordered_json> parse_command_stream(
    ByteView buffer, size_t max_entries = std::numeric_limits<size_t>::max());

}  // namespace ostrelws
