/*
 * Pulls one picture per frame time from the caller and feeds it to the MP4 writer, reporting
 * progress after each.
 */
#include "render/video_export.h"

#include <cmath>
#include <optional>

#include "render/mp4_writer.h"

namespace ostrelws::render {

int64_t VideoSpan::frame_count() const {
  // At 30 fps, 2.51 s is 75.3 frames and gives 75.
  const double frames = std::round((to - from) * fps);
  return frames >= 1 ? static_cast<int64_t>(frames) : 1;
}

bool write_video(const std::filesystem::path& path, const VideoSpan& span, const FrameAt& frame_at,
                 const FrameProgress& progress) {
  const int64_t total = span.frame_count();
  // Opened late because the first picture supplies the size.
  std::optional<Mp4Writer> writer;
  for (int64_t k = 0; k < total; ++k) {
    const RgbaImage& frame = frame_at(span.frame_time(k));
    if (!writer) writer.emplace(path, frame.w, frame.h, span.fps);
    writer->add(frame);
    // Returning here skips finish().
    if (!progress(k + 1, total)) return false;
  }
  writer->finish();
  return true;
}

}  // namespace ostrelws::render
