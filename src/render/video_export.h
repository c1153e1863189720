#pragma once
// A span of a session as an MP4: frame k shows the moment from + k / fps, for as many
// frames as the span holds at the rate.
#include <cstdint>
#include <filesystem>
#include <functional>

#include "codecs/rgba_image.h"

namespace ostrelws::render {

struct VideoSpan {
  double from = 0.0;  // seconds
  double to = 0.0;
  int fps = 30;

  // At least one frame: a span too short for one still shows its first moment.
  int64_t frame_count() const;
  double frame_time(int64_t frame) const { return from + static_cast<double>(frame) / fps; }
};

// The picture of the moment `t`, kept by the caller until the next call; every picture of
// one video has the same even size.
using FrameAt = std::function<const RgbaImage&(double t)>;
// Told after each frame; false stops the export.
using FrameProgress = std::function<bool(int64_t done, int64_t total)>;

// Writes the span's frames in order into an H.264 MP4 at `path`. False when `progress`
// stopped it (no file is left then); throws std::runtime_error when the file or the
// encoder fails, also leaving no file.
bool write_video(const std::filesystem::path& path, const VideoSpan& span, const FrameAt& frame_at,
                 const FrameProgress& progress);

}  // namespace ostrelws::render
