// Size and encode time of libgfwx_sim's exported encoder at the phone's qualities 16, 60,
// 180 and 1024 (stream qualities 1, 1, 4 and 1024, reported as stream_q), for a synthetic
// BGGR scene and a real photograph, at 640 x 480 and 1920 x 1080 (targets: 640 x 480 within
// 4 ms on one core at stream qualities 1 and 4; 640 x 480 at 16..180 within 204800 bytes;
// 1920 x 1080 at 60 within 409600 bytes). The photograph is the file named by
// GFWX_BENCH_PHOTO, else scikit-image's motorcycle_left.png, an indoor camera shot (Debian
// package python3-skimage); it is scaled to cover the frame, centre-cropped and sampled per
// Bayer position.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "gfwx_sim.h"
#include "synthetic_mosaic.h"

namespace {

constexpr const char* kDefaultPhoto =
    "/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png";

std::vector<uint16_t> photo_bggr_mosaic(const std::string& path, int width, int height) {
  const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
  if (bgr.empty()) return {};
  const double scale = std::max(double(width) / bgr.cols, double(height) / bgr.rows);
  cv::Mat scaled;
  cv::resize(bgr, scaled, cv::Size(), scale, scale, scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
  const cv::Mat frame =
      scaled(cv::Rect((scaled.cols - width) / 2, (scaled.rows - height) / 2, width, height));
  std::vector<uint16_t> cells(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int channel = (y % 2 == 0 && x % 2 == 0) ? 0 : (y % 2 == 1 && x % 2 == 1) ? 2 : 1;
      cells[static_cast<size_t>(y) * width + x] = frame.at<cv::Vec3b>(y, x)[channel];
    }
  }
  return cells;
}

// Read back from the header: bits 13..22 of the little-endian word 5 hold quality - 1.
int stream_quality(const std::vector<uint8_t>& stream) {
  const uint32_t word = uint32_t{stream[20]} | uint32_t{stream[21]} << 8 |
                        uint32_t{stream[22]} << 16 | uint32_t{stream[23]} << 24;
  return static_cast<int>((word >> 13) & 1023) + 1;
}

void BM_Encode(benchmark::State& state, std::vector<uint16_t> cells, uint32_t width,
               uint32_t height, int32_t quality) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4 + 65536);
  int32_t bytes = 0;
  for (auto _ : state) {
    bytes = gfwx_encode_with_meta(quality, cells.data(), width, height, width, out.data(),
                                  static_cast<int32_t>(out.size()), nullptr, 0);
    benchmark::DoNotOptimize(out.data());
  }
  if (bytes <= 0) {
    state.SkipWithError("encode failed");
    return;
  }
  state.counters["bytes"] = bytes;
  state.counters["stream_q"] = stream_quality(out);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* env_photo = std::getenv("GFWX_BENCH_PHOTO");
  const std::string photo = env_photo != nullptr ? env_photo : kDefaultPhoto;
  for (auto [w, h] : {std::pair{640u, 480u}, std::pair{1920u, 1080u}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    std::vector<std::pair<std::string, std::vector<uint16_t>>> pictures{
        {"synthetic", ostrelws::gfwx::testing::synthetic_bggr_mosaic(w, h)},
        {"photo", photo_bggr_mosaic(photo, int(w), int(h))}};
    if (pictures[1].second.empty()) {
      std::fprintf(stderr, "no photograph at %s: measuring the synthetic scene only\n",
                   photo.c_str());
      pictures.pop_back();
    }
    for (const auto& [name, cells] : pictures)
      for (int32_t q : {16, 60, 180, 1024})
        benchmark::RegisterBenchmark((name + "/" + size + "/q" + std::to_string(q)).c_str(),
                                     BM_Encode, cells, w, h, q)
            ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
