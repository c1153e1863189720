#pragma once
// Video texture URLs handed to pages, written to the video log ("vid_h264_strm") at
// most once per 350 ms per slot: a page asks for a snapshot every frame.
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

namespace ostrelws {

class DebugLog;

inline constexpr int64_t VIDEO_URL_LOG_INTERVAL_MS = 350;

class VideoUrlLog {
 public:
  explicit VideoUrlLog(DebugLog& log) : log_(log) {}

  // Does nothing while the video log is switched off. Callable from any thread.
  void log_video_snapshot_url(int slot, int64_t seq, std::string_view url);

 private:
  DebugLog& log_;
  std::mutex mutex_;
  std::map<int, int64_t> last_logged_ms_;  // steady clock
};

}  // namespace ostrelws
