#pragma once
// What the interpreter last did, for the status endpoint's "parser_dbg". The scene keeps
// it through resets: it describes the link, not the picture.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace ostrelws {

struct ParserDiagnostics {
  int64_t ops_processed = 0;
  int last_op = -1;
  double last_op_ts = 0.0;
  std::deque<int> op_hist;  // last 30 opcodes
  int64_t pending_buf_len = -1;
  int sysinfo_req_type = -1;
  int sysinfo_misc = -1;
  std::string sysinfo_action;
  std::string sysinfo_reply;
  int64_t sysinfo_count = 0;
  double sysinfo_ts = 0.0;
  std::deque<std::pair<int, int>> sysinfo_hist;  // last 20 (request, misc)
};

}  // namespace ostrelws
