#pragma once
// One line of a command log. Written by hand rather than through a JSON document: the
// recorder formats one line per phone command and must keep pace with the parser.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace ostrelws {

struct LogLine {
  int64_t idx = 0;
  double ts = 0.0;
  double decode_ts = 0.0;
  int opcode = 0;
  bool is_zlib = false;
  int pkt_id = 0;
};

// Appends the JSON object with its keys in the file's order, ending in a newline, to the
// recorder's buffer; the logging time stands for "ts" and "render_ts" alike.
void append_log_line(std::string& out, const LogLine& line, ByteView command);

// The "op_name" a log file gives the opcode: the command table's name, except where the
// files have always said otherwise.
std::string log_file_op_name(int opcode);

// `text` as a JSON string literal, quotes included; UTF-8 passes through.
void append_json_string(std::string& out, std::string_view text);

}  // namespace ostrelws
