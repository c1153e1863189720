/*
 * Logs video snapshot URLs with a separate time limit for each slot, kept in static state under a
 * mutex.
 */
#include "viewer/snapshot_video_log.h"

#include <chrono>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "base/debug_log.h"
#include "scene/video_ingest.h"

namespace ostrelws {

void log_video_snapshot_url(int slot, int64_t seq, std::string_view url) {
  if (!video_log_switch()) return;
  static std::mutex mutex;
  static std::map<int, int64_t> last_logged_ms;
  const int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  {
    std::lock_guard lock(mutex);
    const auto last = last_logged_ms.find(slot);
    // A line at 1000 ms suppresses those up to 1349 ms; one at 1350 ms passes. Suppressed calls do
    // not extend the wait.
    if (last != last_logged_ms.end() && now_ms - last->second < VIDEO_URL_LOG_INTERVAL_MS) return;
    last_logged_ms[slot] = now_ms;
  }
  // Formatting and logging happen after the mutex is released, so other threads do not wait for
  // them.
  _dlog(fmt::format("vid_h264_strm snapshot_url slot={} seq={} url={}", slot, seq, url));
}

}  // namespace ostrelws
