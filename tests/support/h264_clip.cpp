/*
 * Makes a test clip with ffmpeg and reads it back in two forms: NAL units cut from the encoded
 * stream, and RGB frames that ffmpeg decoded from it as the reference. The remaining helpers bring
 * a PNG into the same RGB layout and measure how far two pictures differ, so that a decoder's
 * output can be compared with those frames.
 */
#include "h264_clip.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "codecs/h264.h"

namespace ostrelws::test {
namespace {

// The command's own output is discarded, so the exception carries the command text to show what
// failed.
void run(const std::string& command) {
  if (std::system((command + " > /dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool have_ffmpeg() { return std::system("command -v ffmpeg > /dev/null 2>&1") == 0; }

H264Clip make_h264_clip(const std::filesystem::path& dir, int width, int height, int frames, int gop) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const auto clip_path = dir / ("clip_" + size + ".h264");
  const auto rgb_path = dir / ("clip_" + size + ".rgb");
  // Equal keyint and min-keyint with scene cuts off fix the spacing: a gop of 15 over 45 frames
  // puts IDR pictures at 0, 15 and 30.
  run("ffmpeg -y -hide_banner -f lavfi -i testsrc=size=" + size + ":rate=30 -frames:v " + std::to_string(frames) +
      " -c:v libx264 -profile:v baseline -pix_fmt yuv420p -x264-params keyint=" + std::to_string(gop) +
      ":min-keyint=" + std::to_string(gop) + ":scenecut=0:slices=4 -f h264 " + clip_path.string());
  run("ffmpeg -y -hide_banner -f h264 -i " + clip_path.string() + " -f rawvideo -pix_fmt rgb24 " + rgb_path.string());

  H264Clip clip;
  clip.width = width;
  clip.height = height;
  clip.stream = read_file(clip_path);
  for (const NalUnit& nal : iter_nals(clip.stream)) {
    clip.nal_units.emplace_back(clip.stream.begin() + static_cast<std::ptrdiff_t>(nal.start),
                                clip.stream.begin() + static_cast<std::ptrdiff_t>(nal.end));
  }
  const Bytes rgb = read_file(rgb_path);
  // Three bytes a pixel without padding: 320 x 192 gives 184,320 bytes a frame. An incomplete
  // frame at the end is left out.
  const std::size_t frame_bytes = static_cast<std::size_t>(width) * height * 3;
  for (std::size_t at = 0; at + frame_bytes <= rgb.size(); at += frame_bytes) {
    clip.rgb_frames.emplace_back(rgb.begin() + static_cast<std::ptrdiff_t>(at),
                                 rgb.begin() + static_cast<std::ptrdiff_t>(at + frame_bytes));
  }
  return clip;
}

Bytes png_as_rgb(const std::string& png) {
  const cv::Mat encoded(1, static_cast<int>(png.size()), CV_8UC1, const_cast<char*>(png.data()));
  cv::Mat bgr = cv::imdecode(encoded, cv::IMREAD_COLOR);
  if (bgr.empty()) return {};
  cv::Mat rgb;
  // OpenCV decodes to BGR while the reference frames are rgb24; without the swap, red would be
  // compared with blue.
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return Bytes(rgb.data, rgb.data + rgb.total() * 3);
}

// Different sizes or empty input give 255, the largest difference possible, so a missing picture
// cannot pass as a close match. For {10, 20} and {13, 19} the result is (3 + 1) / 2 = 2.
double mean_abs_diff(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
  return sum / static_cast<double>(a.size());
}

}  // namespace ostrelws::test
