#pragma once
// Real H.264 made by the ffmpeg executable at test time: a testsrc clip as the phone
// would stream it (baseline, four slices per picture), and ffmpeg's own decode of it.
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace ostrelws::test {

struct H264Clip {
  int width = 0;
  int height = 0;
  Bytes stream;                   // Annex-B
  std::vector<Bytes> nal_units;   // the stream cut at its start codes, in order
  std::vector<Bytes> rgb_frames;  // ffmpeg's decode, width x height x 3 each
};

// Whether an ffmpeg executable is on the search path.
bool have_ffmpeg();

// `frames` pictures at 30 fps with an IDR picture every `gop` pictures, written into
// `dir`. Throws std::runtime_error when ffmpeg fails.
H264Clip make_h264_clip(const std::filesystem::path& dir, int width, int height, int frames, int gop);

// A PNG's pixels as width x height x 3 bytes, R G B order; empty when it does not decode.
Bytes png_as_rgb(const std::string& png);

// Mean absolute difference per byte of two equally long RGB buffers.
double mean_abs_diff(const Bytes& a, const Bytes& b);

}  // namespace ostrelws::test
