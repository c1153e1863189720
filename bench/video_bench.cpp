// Video textures at 640 x 400 and 1280 x 720, 30 pictures a second, on clips made by
// ffmpeg at run time: decode and PNG time per picture, the time from a picture's last
// NAL unit to its PNG being servable while the stream plays in real time, and the CPU
// taken per second of video. Targets at 640 x 400: servable within 50 ms, under 25 %
// of one core.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>
#include <unistd.h>

#include "base/debug_log.h"
#include "codecs/h264.h"
#include "codecs/h264_decoder.h"
#include "codecs/video_decoders.h"
#include "h264_clip.h"

namespace ostrelws {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int FRAMES = 150;
constexpr int GOP = 30;
constexpr auto FRAME_INTERVAL = std::chrono::microseconds(33'333);

double ms_since(SteadyClock::time_point t0) { return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count(); }

double process_cpu_s() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// NAL units grouped per picture, parameter sets with the picture they precede.
std::vector<std::vector<Bytes>> by_picture(const test::H264Clip& clip) {
  std::vector<std::vector<Bytes>> pictures(1);
  bool has_slice = false;
  for (const Bytes& nal : clip.nal_units) {
    const int type = nal_type(nal, 0);
    const bool slice = type == NAL_SLICE || type == NAL_SLICE_IDR;
    const bool opens = slice ? !access_unit_starts(nal).empty() : true;
    if (has_slice && opens) {
      pictures.emplace_back();
      has_slice = false;
    }
    pictures.back().push_back(nal);
    has_slice = has_slice || slice;
  }
  return pictures;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void decode_and_png(const test::H264Clip& clip) {
  H264Decoder decoder;
  std::vector<DecodedPicture> pictures;
  const auto t0 = SteadyClock::now();
  for (const Bytes& nal : clip.nal_units) {
    for (DecodedPicture& picture : decoder.feed(nal)) pictures.push_back(std::move(picture));
  }
  for (DecodedPicture& picture : decoder.flush()) pictures.push_back(std::move(picture));
  const double decode_ms = ms_since(t0) / static_cast<double>(pictures.size());
  const auto t1 = SteadyClock::now();
  std::size_t png_bytes = 0;
  for (const DecodedPicture& picture : pictures) png_bytes += picture_png(picture).size();
  const double png_ms = ms_since(t1) / static_cast<double>(pictures.size());
  std::printf("  decode per picture      %7.2f ms  (%zu pictures)\n", decode_ms, pictures.size());
  std::printf("  PNG per picture         %7.2f ms  (%zu bytes on average)\n", png_ms, png_bytes / pictures.size());
}

// Plays the clip in real time into the decoders, a picture's NAL units back to back at
// its due time, while a reader asks for the newest PNG as the texture endpoint would.
void play_in_real_time(const test::H264Clip& clip) {
  const auto pictures = by_picture(clip);
  DebugLog log(nullptr);
  VideoDecoders decoders(log);
  const int slot = 1;
  std::vector<SteadyClock::time_point> last_nal(pictures.size());
  std::vector<SteadyClock::time_point> servable(pictures.size());
  std::atomic<bool> playing{true};
  std::thread reader([&] {
    int64_t seen = -1;
    while (playing) {
      const SlotPng png = decoders.latest_png(slot);
      const auto now = SteadyClock::now();
      if (!png.png.empty()) {
        for (int64_t k = seen + 1; k <= png.frame; ++k) servable[k] = now;
        seen = std::max(seen, png.frame);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const double cpu0 = process_cpu_s();
  const auto start = SteadyClock::now();
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    std::this_thread::sleep_until(start + FRAME_INTERVAL * static_cast<int>(k));
    for (const Bytes& nal : pictures[k]) decoders.feed(slot, nal);
    last_nal[k] = SteadyClock::now();
  }
  std::this_thread::sleep_until(start + FRAME_INTERVAL * static_cast<int>(pictures.size()));
  const double video_s = std::chrono::duration<double>(SteadyClock::now() - start).count();
  const double cpu = process_cpu_s() - cpu0;
  playing = false;
  reader.join();

  // The first picture waits for the second to begin: its slice layout is not known yet.
  std::vector<double> latency_ms;
  for (std::size_t k = 1; k + 1 < pictures.size(); ++k) {
    if (servable[k] != SteadyClock::time_point{}) {
      latency_ms.push_back(std::chrono::duration<double, std::milli>(servable[k] - last_nal[k]).count());
    }
  }
  std::printf("  last NAL -> servable    median %.1f ms, p95 %.1f ms, max %.1f ms  (%zu of %zu pictures)\n",
              percentile(latency_ms, 0.5), percentile(latency_ms, 0.95), percentile(latency_ms, 1.0), latency_ms.size(),
              pictures.size() - 2);
  std::printf("  first picture           %.1f ms\n",
              std::chrono::duration<double, std::milli>(servable[0] - last_nal[0]).count());
  std::printf("  CPU per second of video %6.1f %% of one core (decode thread + PNG for every picture + reader)\n",
              100.0 * cpu / video_s);
}

}  // namespace
}  // namespace ostrelws

int main() {
  using namespace ostrelws;
  if (!test::have_ffmpeg()) {
    std::puts("video_bench: the ffmpeg executable is not on the search path");
    return 1;
  }
  const auto dir = std::filesystem::temp_directory_path() / ("ostrel_video_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const int sizes[][2] = {{640, 400}, {1280, 720}};
  for (const auto& size : sizes) {
    const test::H264Clip clip = test::make_h264_clip(dir, size[0], size[1], FRAMES, GOP);
    std::printf("%d x %d, 30 fps, %d pictures, IDR every %d, 4 slices (%zu bytes)\n", size[0], size[1], FRAMES, GOP,
                clip.stream.size());
    decode_and_png(clip);
    play_in_real_time(clip);
  }
  std::filesystem::remove_all(dir);
  std::puts("targets at 640 x 400: servable within 50 ms of the last NAL unit; under 25 % of one core");
  return 0;
}
