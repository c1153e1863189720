#pragma once
// Collects the messages of a debug log, without their time stamps, while it lives. Threads
// may log while the test reads: every read takes a copy under the lock.
#include <mutex>
#include <string>
#include <vector>

#include "base/debug_log.h"

namespace ostrelws::test {

class LogCapture {
 public:
  explicit LogCapture(DebugLog& log)
      : log_(log), handle_(log.subscribe([this](const std::string& line) {
          std::lock_guard lock(mutex_);
          lines_.push_back(line.substr(line.find("] ") + 2));
        })) {}
  ~LogCapture() { log_.unsubscribe(handle_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // How many messages start with `prefix`.
  int count(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) n += line.starts_with(prefix) ? 1 : 0;
    return n;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  DebugLog& log_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  int handle_;
};

}  // namespace ostrelws::test
