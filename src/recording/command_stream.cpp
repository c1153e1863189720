#include "recording/command_stream.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "protocol/byte_readers.h"
#include "protocol/util.h"
#include "protocol/vocabulary.h"
#include "recording/command_description.h"
#include "recording/logger_opcodes.h"

namespace ostrelws {
namespace {

int points_size(ByteView d) {
  const size_t n = d.size();
  const int a = 4 + 4 * d[3];
  if (n < 6) return a;
  const int b = 6 + 4 * _u16_le(d, 4);
  if (static_cast<size_t>(a) <= n) return a;
  if (static_cast<size_t>(b) <= n) return b;
  return std::min(a, b);
}

int computed_size(int opcode, ByteView d) {
  const size_t n = d.size();
  switch (opcode) {
    case 22: return n < 7 ? 1 : 7 + d[6];
    case 21: return n < 4 ? 1 : points_size(d);
    case 28:
      if (n < 7) return 1;
      return (d[6] & ANIM_FLAG_SMALL) ? 12 : (d[6] & ANIM_FLAG_FULL) ? 16 : 7;
    case 24:
      if (n < 6) return 1;
      return (d[5] & ANIM_FLAG_SMALL) ? 11 : 15;
    case 32: return n < 7 ? 1 : 7 + _u16_le(d, 5);
    case 34: return n < 4 ? 1 : 4 + (_u16_le(d, 2) & 0x3FFF);
    case 31: return n < 4 ? 1 : (d[3] == 2 ? 24 : 16);
    case 36: return n < 5 ? 1 : 5 + _u16_le(d, 3);
    case 37: return n < 3 ? 1 : 3 + _u16_le(d, 1);
    default: return 1;
  }
}

std::string stream_op_name(int opcode) {
  const auto it = OUT_OPCODE_NAMES.find(opcode);
  return it != OUT_OPCODE_NAMES.end() ? std::string(it->second) : fmt::format("0x{:02X}", opcode);
}

}  // namespace

int get_packet_size(int opcode, ByteView data) {
  const LoggerOpcode* op = logger_opcode(opcode);
  if (!op) return 1;
  if (op->size != -1) return op->size;
  try {
    return std::max(1, computed_size(opcode, data));
  } catch (const std::exception&) {
    return 1;
  }
}

std::vector<nlohmann::ordered_json> parse_command_stream(ByteView buffer, size_t max_entries) {
  std::vector<nlohmann::ordered_json> commands;
  size_t at = 0;
  while (at < buffer.size() && commands.size() < max_entries) {
    const ByteView rest = buffer.subspan(at);
    const int opcode = rest[0];
    const int size = get_packet_size(opcode, rest);
    const ByteView command = rest.first(std::min(rest.size(), static_cast<size_t>(size)));
    nlohmann::ordered_json entry{
        {"opcode", opcode},
        {"op_name", stream_op_name(opcode)},
        {"data", to_hex(command)},
        {"explanation", get_command_description(opcode, command)},
        {"size", size},
    };
    entry.update(extract_ui_fields(opcode, command));
    commands.push_back(std::move(entry));
    at += static_cast<size_t>(size);
  }
  return commands;
}

}  // namespace ostrelws
