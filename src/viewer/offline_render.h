#pragma once
// Pictures and videos of a session log made offline (OfflineReplay): what the command
// `ostrel-sim render` and the replay panel's video export share.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "render/video_export.h"
#include "viewer/offline_replay.h"

namespace ostrelws {

inline constexpr double MAX_VIDEO_SECONDS = 24 * 3600.0;
// A video that runs to the end of its log holds the last picture this long, so that what
// the last commands drew is in it.
inline constexpr double VIDEO_END_HOLD_S = 1.0;

struct VideoRequest {
  double from = 0.0;          // seconds of the log
  std::optional<double> to;   // none: VIDEO_END_HOLD_S past the log's last packet
  int fps = 30;
  int scale = 1;
};

// The frames `request` asks of a log lasting `duration` seconds, or the error saying
// which value is out of range (a rate outside 1..120, a scale outside 1..4, a start below
// 0, an end before the start or a span past MAX_VIDEO_SECONDS; the end may lie past the log, where animations go on).
std::variant<render::VideoSpan, std::string> video_span(double duration, const VideoRequest& request);

// The span's frames of `replay` at `scale` into an H.264 MP4 at `path`; `replay` must not
// stand past the span's start. False when `progress` stopped it; throws std::runtime_error
// when the file or the encoder fails. Either way no file is left but a whole video.
bool export_video(OfflineReplay& replay, const render::VideoSpan& span, int scale, const std::filesystem::path& path,
                  const render::FrameProgress& progress);

}  // namespace ostrelws
