/*
 * Turns a video request into a checked span, then feeds the video writer by moving one replay
 * forward from frame to frame.
 */
#include "viewer/offline_render.h"

#include <cmath>

#include <fmt/format.h>

#include "render/mp4_writer.h"
#include "render/render_scene.h"

namespace ostrelws {

std::variant<render::VideoSpan, std::string> video_span(double duration, const VideoRequest& request) {
  if (request.fps < 1 || request.fps > render::MP4_MAX_FPS) {
    return fmt::format("the frame rate must be 1..{}", render::MP4_MAX_FPS);
  }
  if (request.scale < 1 || request.scale > render::MAX_SCALE) return fmt::format("the scale must be 1..{}", render::MAX_SCALE);
  // Without an end, a 10 s log gives a video to 11 s; a start past that is refused below.
  const double to = request.to.value_or(duration + VIDEO_END_HOLD_S);
  // NaN passes every comparison here as false, so finiteness is tested separately.
  if (!std::isfinite(request.from) || request.from < 0) return std::string("the start must be 0 s or later");
  if (!std::isfinite(to) || to < request.from) return std::string("the end must not be before the start");
  if (to - request.from > MAX_VIDEO_SECONDS) return fmt::format("a video lasts at most {:g} s", MAX_VIDEO_SECONDS);
  return render::VideoSpan{.from = request.from, .to = to, .fps = request.fps};
}

bool export_video(OfflineReplay& replay, const render::VideoSpan& span, int scale, const std::filesystem::path& path,
                  const render::FrameProgress& progress) {
  // The returned picture is the replay's own and lasts until the next one is drawn, and times must
  // not go back, as the replay only moves forward.
  const auto frame_at = [&replay, scale](double t) -> const RgbaImage& {
    replay.play_to(t);
    return replay.picture(scale);
  };
  return render::write_video(path, span, frame_at, progress);
}

}  // namespace ostrelws
