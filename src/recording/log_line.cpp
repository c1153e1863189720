/*
 * Builds one log record as text: fixed keys and numbers go through fmt, while the opcode name and
 * the description pass through the escaper, so quotes or control characters in them cannot break
 * the JSON.
 */
#include "recording/log_line.h"

#include <fmt/format.h>

#include "protocol/util.h"
#include "recording/command_description.h"
#include "recording/logger_opcodes.h"

namespace ostrelws {

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative
        // there, compare below 0x20 and be escaped instead of copied.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string format_log_line(const LogLine& line, ByteView command) {
  const std::string ts = real_text(line.ts);
  std::string out;
  // Two hex digits per command byte plus room for the rest; a longer description just makes the
  // string grow.
  out.reserve(160 + 2 * command.size());
  out += fmt::format(R"({{"idx": {}, "ts": {}, "decode_ts": {}, "render_ts": {}, "op": {}, "op_name": )", line.idx, ts,
                     real_text(line.decode_ts), ts, line.opcode);
  append_json_string(out, logger_op_name(line.opcode));
  out += R"(, "desc": )";
  append_json_string(out, get_command_description(line.opcode, command));
  out += R"(, "data": ")";
  out += to_hex(command);
  out += fmt::format(R"(", "zlib": {}, "pkt_id": {}}})", line.is_zlib, line.pkt_id);
  out += '\n';
  return out;
}

}  // namespace ostrelws
