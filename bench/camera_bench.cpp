// The camera pipeline per frame: mosaic time (crop, halving, exposure, Bayer layout) and
// encode time and size through the loaded libgfwx_sim, for a 1920 x 1080 photograph, a
// 960 x 540 decimated full-sensor crop and a 640 x 480 crop, at qualities 16, 60, 180 and
// 1024. Pictures: the synthetic sensor picture, and a real photograph mapped onto the
// sensor as a webcam picture is: the file named by CAMERA_BENCH_PHOTO, else scikit-image's
// motorcycle_left.png (Debian package python3-skimage) when it is installed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "base/debug_log.h"
#include "camera/bayer_mosaic.h"
#include "camera/camera_source.h"
#include "camera/frame_metadata.h"
#include "camera/gfwx_encoder.h"
#include "camera/sensor_frame.h"

namespace {

using namespace ostrelws;

constexpr const char* DEFAULT_PHOTO = "/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png";

struct FrameCase {
  const char* name;
  int mode_value;
  SnapRequest request;
};

SnapRequest crop(int x, int y, int w, int h) {
  SnapRequest r;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  r.quality_rate = 60;
  return r;
}

const FrameCase FRAME_CASES[] = {
    {"photo1920x1080", 0x00, crop(0, 0, 1920, 1080)},
    {"decimated960x540", 0x84, crop(0, 0, 1920, 1080)},
    {"crop640x480", 0x80, crop(640, 300, 640, 480)},
};

void BM_Mosaic(benchmark::State& state, cv::Mat sensor, FrameCase c) {
  const CamMode mode = CamMode::from_value(c.mode_value);
  for (auto _ : state) benchmark::DoNotOptimize(render_bayer(sensor, mode, c.request));
}

void BM_Encode(benchmark::State& state, const GfwxEncoder* encoder, cv::Mat sensor, FrameCase c, int quality) {
  const CamMode mode = CamMode::from_value(c.mode_value);
  const BayerMosaic mosaic = render_bayer(sensor, mode, c.request);
  const FrameMetadata meta = frame_metadata(mode, c.request, Quaternion{0, 0, 0, 1}, 0.0);
  std::size_t size = 0;
  try {
    for (auto _ : state) {
      size = encoder->encode_bayer_gfwx(mosaic.cells, mosaic.width, mosaic.height, quality, meta).size();
    }
  } catch (const std::exception& e) {
    // A lossless detailed picture can outgrow the w x h x 2 + 8192 output buffer.
    state.SkipWithError(e.what());
    return;
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["fits_200KiB"] = size <= 204800 ? 1 : 0;
  state.counters["fits_400KiB"] = size <= 409600 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* lib_dir = std::getenv("OSTRELWS_NATIVE_LIB_DIR");
  // Where the library was found is said on standard output, before the table.
  DebugLog log;
  static GfwxEncoder encoder(log, gfwx_library_candidates(
      lib_dir ? std::optional<std::filesystem::path>(lib_dir) : std::nullopt, program_dir()));
  if (!encoder.is_available()) {
    std::fprintf(stderr, "libgfwx_sim was not found: build it (target gfwx_sim) first\n");
    return 1;
  }
  const char* env_photo = std::getenv("CAMERA_BENCH_PHOTO");
  const cv::Mat photo = cv::imread(env_photo != nullptr ? env_photo : DEFAULT_PHOTO, cv::IMREAD_COLOR);
  std::vector<std::pair<std::string, cv::Mat>> pictures{{"synthetic", synthetic_sensor_picture(0.0)}};
  if (photo.empty()) {
    std::fprintf(stderr, "no photograph found: measuring the synthetic picture only\n");
  } else {
    pictures.emplace_back("photo", sensor_frame_from_webcam(photo));
  }
  for (const auto& [name, sensor] : pictures) {
    for (const FrameCase& c : FRAME_CASES) {
      const std::string prefix = name + "/" + c.name;
      benchmark::RegisterBenchmark((prefix + "/mosaic").c_str(), BM_Mosaic, sensor, c)->Unit(benchmark::kMillisecond);
      for (int q : {16, 60, 180, 1024}) {
        benchmark::RegisterBenchmark((prefix + "/encode/q" + std::to_string(q)).c_str(), BM_Encode, &encoder, sensor, c,
                                     q)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
