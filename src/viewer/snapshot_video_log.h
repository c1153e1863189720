#pragma once
// Video texture URLs handed to pages, written to the video log ("vid_h264_strm") at
// most once per 350 ms per slot: a page asks for a snapshot every frame.
#include <cstdint>
#include <string_view>

namespace ostrelws {

inline constexpr int64_t VIDEO_URL_LOG_INTERVAL_MS = 350;

// Does nothing while the video log is switched off. Callable from any thread.
void log_video_snapshot_url(int slot, int64_t seq, std::string_view url);

}  // namespace ostrelws
