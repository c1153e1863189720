#pragma once
// The debug log: "[HH:MM:SS.mmm] msg" lines to an output and to subscribers, plus the
// per-topic switches that gate the chatty lines. The application owns one and hands it to
// whoever logs.
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrelws {

struct LogSwitches {
  std::atomic<bool> LOG_TICKS{false};
  std::atomic<bool> LOG_RX{false};
  std::atomic<bool> LOG_CMDS{false};
  std::atomic<bool> LOG_CAM{false};
  std::atomic<bool> LOG_MIC{false};
  std::atomic<bool> LOG_ANIMATION_ISSUE{false};
  std::atomic<bool> LOG_ANIMATION_STEP{false};
  std::atomic<bool> LOG_DRAW{false};
  std::atomic<bool> LOG_TX{false};
  std::atomic<bool> LOG_VID{false};  // the "vid_h264_strm" lines of the video slots
};

using LogSubscriber = std::function<void(const std::string& line)>;

class DebugLog {
 public:
  // `output` receives every line (null: only the subscribers see them).
  explicit DebugLog(std::FILE* output = stdout) : output_(output) {}
  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  // Writes one line; the subscribers run on the calling thread.
  void operator()(std::string_view msg) const;

  // Returns a handle for unsubscribe.
  int subscribe(LogSubscriber callback);
  void unsubscribe(int handle);

  // Set once at start (the replay's fast mode flips LOG_CMDS).
  LogSwitches switches;

 private:
  std::FILE* const output_;
  mutable std::mutex subscribers_mutex_;
  int next_handle_ = 1;
  std::vector<std::pair<int, LogSubscriber>> subscribers_;
};

// Local time as the log stamps it: "HH:MM:SS.mmm".
std::string log_time_text();

}  // namespace ostrelws
