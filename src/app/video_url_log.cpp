#include "app/video_url_log.h"

#include <chrono>

#include <fmt/format.h>

#include "base/debug_log.h"

namespace ostrelws {

void VideoUrlLog::log_video_snapshot_url(int slot, int64_t seq, std::string_view url) {
  if (!log_.switches.LOG_VID) return;
  const int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  {
    std::lock_guard lock(mutex_);
    const auto last = last_logged_ms_.find(slot);
    if (last != last_logged_ms_.end() && now_ms - last->second < VIDEO_URL_LOG_INTERVAL_MS) return;
    last_logged_ms_[slot] = now_ms;
  }
  log_(fmt::format("vid_h264_strm snapshot_url slot={} seq={} url={}", slot, seq, url));
}

}  // namespace ostrelws
