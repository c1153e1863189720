/*
 * Stamps each message with local time, writes it to the output if there is one, then passes the
 * same line, without the newline, to the subscribers in the order they joined. Handles count
 * upwards and are not reused.
 */
#include "base/debug_log.h"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace ostrelws {

std::string log_time_text() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // The part below a second, padded to three digits when printed: 7 ms gives ".007".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  char hms[16];
  std::strftime(hms, sizeof hms, "%H:%M:%S", &local);
  return fmt::format("{}.{:03d}", hms, static_cast<int>(ms));
}

void DebugLog::operator()(std::string_view msg) const {
  const std::string line = fmt::format("[{}] {}", log_time_text(), msg);
  if (output_) {
    // One write per line, so lines of several threads never interleave.
    const std::string written = line + '\n';
    std::fwrite(written.data(), 1, written.size(), output_);
    std::fflush(output_);
  }

  // Held while the callbacks run, so a callback must not log to, subscribe to or unsubscribe from
  // this same log: the mutex is not recursive.
  std::lock_guard lock(subscribers_mutex_);
  for (auto& [handle, callback] : subscribers_) {
    try {
      callback(line);
    } catch (...) {
      // A failing subscriber must not silence the others.
    }
  }
}

int DebugLog::subscribe(LogSubscriber callback) {
  std::lock_guard lock(subscribers_mutex_);
  const int handle = next_handle_++;
  subscribers_.emplace_back(handle, std::move(callback));
  return handle;
}

void DebugLog::unsubscribe(int handle) {
  std::lock_guard lock(subscribers_mutex_);
  std::erase_if(subscribers_, [handle](const auto& entry) { return entry.first == handle; });
}

}  // namespace ostrelws
