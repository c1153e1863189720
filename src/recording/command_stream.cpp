#include "recording/command_stream.h"

#include <fmt/format.h>

#include <algorithm>

#include "protocol/command_framing.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "recording/command_description.h"

namespace ostrelws {
namespace {

// A compressed block does not say which firmware generation it was written for; fill
// chunks are read as the newest one writes them.
constexpr int SPLIT_FW_MAJOR = DEFAULT_REPORT_FW_VERSION[0];

std::string stream_op_name(int opcode) {
  const std::string_view name = command_name(opcode);
  return name.empty() ? fmt::format("0x{:02X}", opcode) : std::string(name);
}

}  // namespace

std::vector<nlohmann::ordered_json> parse_command_stream(ByteView buffer, size_t max_entries) {
  std::vector<nlohmann::ordered_json> commands;
  size_t at = 0;
  while (at < buffer.size() && commands.size() < max_entries) {
    const ByteView rest = buffer.subspan(at);
    const int opcode = rest[0];
    // A command cut short at the block's end keeps the length its header states; an
    // unknown byte or a header cut short is listed alone.
    const size_t size = announced_length(rest, SPLIT_FW_MAJOR).value_or(1);
    const ByteView command = rest.first(std::min(rest.size(), size));
    nlohmann::ordered_json entry{
        {"opcode", opcode},
        {"op_name", stream_op_name(opcode)},
        {"data", to_hex(command)},
        {"explanation", get_command_description(opcode, command)},
        {"size", size},
    };
    entry.update(extract_ui_fields(opcode, command));
    commands.push_back(std::move(entry));
    at += size;
  }
  return commands;
}

}  // namespace ostrelws
