#pragma once
// One real H.264 clip per test program, made by ffmpeg on first use: 320 x 192,
// 45 pictures, an IDR picture every 15, four slices each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "h264_clip.h"

namespace ostrelws::test {

inline constexpr int CLIP_GOP = 15;
inline constexpr int CLIP_FRAMES = 45;

inline const H264Clip& shared_clip() {
  static const H264Clip clip = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("ostrel_clip_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    H264Clip made = make_h264_clip(dir, 320, 192, CLIP_FRAMES, CLIP_GOP);
    std::filesystem::remove_all(dir);
    return made;
  }();
  return clip;
}

#define SKIP_WITHOUT_FFMPEG() \
  if (!::ostrelws::test::have_ffmpeg()) GTEST_SKIP() << "the ffmpeg executable is not on the search path"

}  // namespace ostrelws::test
