#pragma once
// Pictures of one size into an H.264 MP4 file at a fixed frame rate, in yuv420p so that
// every player opens it. The encoder lives in the module libostrel_mp4, loaded with the
// first video.
#include <cstdint>
#include <filesystem>

#include "codecs/rgba_image.h"

namespace ostrelws {
struct Mp4File;
}

namespace ostrelws::render {

inline constexpr int MP4_MAX_FPS = 120;

class Mp4Writer {
 public:
  // Creates the file. Throws std::runtime_error when it cannot be written, when the module
  // or its encoder is missing, or for a size that is not even or a rate outside 1..MP4_MAX_FPS.
  Mp4Writer(const std::filesystem::path& path, int w, int h, int fps);
  // A file that was not finished is removed: a cut-short video is not left as a video.
  ~Mp4Writer();
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;

  // The next frame, of the writer's size; throws std::runtime_error on an encoder failure.
  void add(const RgbaImage& frame);
  // Writes what the encoder holds back and closes the file; the file is complete after it.
  void finish();
  int64_t frames() const { return frames_; }

 private:
  std::filesystem::path path_;
  int w_ = 0;
  int h_ = 0;
  Mp4File* file_ = nullptr;
  bool finished_ = false;
  int64_t frames_ = 0;
};

}  // namespace ostrelws::render
