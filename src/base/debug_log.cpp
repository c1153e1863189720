#include "base/debug_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace ostrelws {

namespace {

struct Subscribers {
  std::mutex mutex;
  int next_handle = 1;
  std::vector<std::pair<int, LogSubscriber>> list;
};

Subscribers& subscribers() {
  static Subscribers s;
  return s;
}

}  // namespace

std::string log_time_text() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  char hms[16];
  std::strftime(hms, sizeof hms, "%H:%M:%S", &local);
  return fmt::format("{}.{:03d}", hms, static_cast<int>(ms));
}

LogSwitches& log_switches() {
  static LogSwitches switches;
  return switches;
}

void _dlog(std::string_view msg) {
  const std::string line = fmt::format("[{}] {}", log_time_text(), msg);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);

  auto& s = subscribers();
  std::lock_guard lock(s.mutex);
  for (auto& [handle, callback] : s.list) {
    try {
      callback(line);
    } catch (...) {
      // A failing subscriber must not silence the others.
    }
  }
}

int subscribe_logs(LogSubscriber callback) {
  auto& s = subscribers();
  std::lock_guard lock(s.mutex);
  const int handle = s.next_handle++;
  s.list.emplace_back(handle, std::move(callback));
  return handle;
}

void unsubscribe_logs(int handle) {
  auto& s = subscribers();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.list, [handle](const auto& entry) { return entry.first == handle; });
}

}  // namespace ostrelws
