#pragma once
// The one debug log of the process: "[HH:MM:SS.mmm] msg" to standard output and to
// subscribers, plus the per-topic switches that gate the chatty lines.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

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

// Process-wide switches; set once at start (the replay's fast mode flips LOG_CMDS).
LogSwitches& log_switches();

void _dlog(std::string_view msg);

// Local time as the log stamps it: "HH:MM:SS.mmm".
std::string log_time_text();

using LogSubscriber = std::function<void(const std::string& line)>;
// Returns a handle for unsubscribe_logs; subscribers run on the logging thread.
int subscribe_logs(LogSubscriber callback);
void unsubscribe_logs(int handle);

}  // namespace ostrelws
