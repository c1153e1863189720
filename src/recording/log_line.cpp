/*
 * Builds one line of the session log as JSON text, straight into the caller's string.
 * append_log_line writes the members in a fixed order and sends the name and description through
 * append_json_string for escaping. Text is only ever appended, so CommandLogger can gather many
 * lines in one buffer.
 */
#include "recording/log_line.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <iterator>

#include "protocol/command_table.h"
#include "base/util.h"
#include "recording/command_description.h"

namespace ostrelws {

namespace {

struct LogNameAlias {
  int opcode;
  std::string_view name;
};

// The names the session-log files have carried since the recorder's first table, which
// numbered a few commands differently and left others out; stored logs and the tools that
// read them rely on these names, so they stay at this boundary and nowhere else.
constexpr LogNameAlias LOG_FILE_OP_NAMES[] = {
    {OUT_OPCODE_HANDSHAKE, "UNKNOWN_0x02"},       {OUT_OPCODE_UPLOAD_OTA, "CAMERA_SNAP"},
    {OUT_OPCODE_OTA_START, "UNKNOWN_0x06"},       {OUT_OPCODE_RTT, "UNKNOWN_0x07"},
    {OUT_OPCODE_UPLOAD_VIDEO, "USER_TEXTURE"},    {OUT_OPCODE_UPLOAD_AUDIO, "UPLOAD_VIDEO"},
    {OUT_OPCODE_USER_TEXTURE, "HANDSHAKE"},       {OUT_OPCODE_CAMERA_SNAP, "UNKNOWN_0x26"},
    {OUT_OPCODE_UPLOAD_OTA_V2, "UNKNOWN_0x27"},   {OUT_OPCODE_PLAY_SOUND, "UNKNOWN_0x28"},
    {OUT_OPCODE_EYETRACKER_SNAP, "UNKNOWN_0x29"}, {OUT_OPCODE_IPC_FLOW, "UNKNOWN_0x2E"},
    {OUT_OPCODE_SET_OBJECT_SCREEN, "UNKNOWN_0x2F"},
};

}  // namespace

std::string log_file_op_name(int opcode) {
  // Aliases win over the command table: OUT_OPCODE_USER_TEXTURE is logged as "HANDSHAKE", so only
  // the "op" number identifies a command reliably.
  for (const LogNameAlias& alias : LOG_FILE_OP_NAMES) {
    if (alias.opcode == opcode) return std::string(alias.name);
  }
  return command_label(opcode);
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  size_t plain = 0;  // start of the characters that go in unchanged
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and be escaped
    // as control characters.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // The run before the special character goes out first; for a"b that is a, then the escape, and
    // b follows after the loop.
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: fmt::format_to(std::back_inserter(out), FMT_COMPILE("\\u{:04x}"), c);
    }
  }
  out.append(text.substr(plain));
  out += '"';
}

void append_log_line(std::string& out, const LogLine& line, ByteView command) {
  fmt::format_to(std::back_inserter(out), FMT_COMPILE(R"({{"idx": {}, "ts": )"), line.idx);
  const size_t ts_at = out.size();
  append_real_text(out, line.ts);
  const size_t ts_size = out.size() - ts_at;
  out += R"(, "decode_ts": )";
  append_real_text(out, line.decode_ts);
  out += R"(, "render_ts": )";
  // Repeats the digits already written for ts. An offset is used because the appends in between
  // may move the buffer.
  out.append(out, ts_at, ts_size);
  fmt::format_to(std::back_inserter(out), FMT_COMPILE(R"(, "op": {}, "op_name": )"), line.opcode);
  append_json_string(out, log_file_op_name(line.opcode));
  out += R"(, "desc": )";
  append_json_string(out, get_command_description(line.opcode, command));
  out += R"(, "data": ")";
  append_hex(out, command);
  out += line.is_zlib ? R"(", "zlib": true, "pkt_id": )" : R"(", "zlib": false, "pkt_id": )";
  // The only raw newline of the line, since those inside strings are escaped;
  // CommandLogger::flush_locked counts and cuts lines by it.
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("{}}}\n"), line.pkt_id);
}

}  // namespace ostrelws
