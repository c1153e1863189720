#pragma once
// Collects the debug log's messages, without their time stamps, while it lives.
#include <string>
#include <vector>

#include "protocol/debug_log.h"

namespace ostrelws::test {

class LogCapture {
 public:
  LogCapture()
      : handle_(subscribe_logs([this](const std::string& line) { lines.push_back(line.substr(line.find("] ") + 2)); })) {}
  ~LogCapture() { unsubscribe_logs(handle_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines;

 private:
  int handle_;
};

}  // namespace ostrelws::test
