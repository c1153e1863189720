// The HUD renderer's cost: one frame of the demo session at its busiest, one frame of a
// 1000-object scene (shapes of every kind, text in a stock font), and the export of 60 s
// of the demo session at 30 fps into an MP4.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "recording/replay_log.h"
#include "render/render_scene.h"
#include "viewer/offline_render.h"
#include "viewer/offline_replay.h"

namespace ostrelws {
namespace {

using namespace phone;

// All objects drawn and every animator running (the cube turns, the bar grows).
constexpr double DEMO_BUSIEST_S = 5.0;
constexpr double EXPORT_SECONDS = 60.0;
constexpr int EXPORT_FPS = 30;
constexpr int OBJECTS = 1000;

ReplayLog demo_log() { return read_replay_log(DEMO_SESSION); }

// One packet of commands at `ts`.
void add_packet(ReplayLog& log, double ts, const std::vector<Bytes>& commands) {
  const auto first = static_cast<int64_t>(log.steps.size());
  for (const Bytes& data : commands) {
    log.steps.push_back({.index = static_cast<int64_t>(log.steps.size()), .ts = ts, .data = data, .pkt_id = {}});
    log.step_packet.push_back(log.packets.size());
  }
  log.packets.push_back({.first = first, .last = static_cast<int64_t>(log.steps.size()) - 1, .ts = ts});
}

// A thousand objects over the whole display, each kind in turn: filled and outlined
// rounded boxes, filled ellipses, arcs, polylines and 8-character texts.
ReplayLog thousand_objects() {
  ReplayLog log;
  for (int i = 1; i <= OBJECTS; ++i) {
    const auto id = static_cast<uint16_t>(i);
    const double x = (i * 37) % 600;
    const double y = (i * 53) % 380;
    const auto colour = static_cast<uint32_t>(0xFF000000u | ((i * 0x3F7A19u) & 0xFFFFFFu));
    std::vector<Bytes> commands;
    switch (i % 6) {
      case 0:
        commands = {add_object(OBJ_TYPE_RECT_FILLED, id, DRAW_OBJ_ID_ALL), set_rect(id, 30, 20, 4, 0)};
        break;
      case 1:
        commands = {add_object(OBJ_TYPE_RECT, id, DRAW_OBJ_ID_ALL), set_rect(id, 40, 24, 6, 0), set_pen(id, 0, 0, 2)};
        break;
      case 2:
        commands = {add_object(OBJ_TYPE_ELLIPSE_FILLED, id, DRAW_OBJ_ID_ALL), set_radial(id, 12, 8, 0, 0)};
        break;
      case 3:
        commands = {add_object(OBJ_TYPE_ARC, id, DRAW_OBJ_ID_ALL), set_radial(id, 14, 14, 30, 300),
                    set_pen(id, 0, 0, 3)};
        break;
      case 4:
        commands = {add_object(OBJ_TYPE_PATH, id, DRAW_OBJ_ID_ALL),
                    set_points_8(id, {{0, 0}, {10, 12}, {20, 4}, {30, 16}, {40, 2}}), set_pen(id, 0, 0, 2)};
        break;
      default:
        commands = {add_object(OBJ_TYPE_TEXT, id, DRAW_OBJ_ID_ALL),
                    set_text(id, 0, 1.0, 0, "Item " + std::to_string(i))};
        break;
    }
    commands.push_back(set_xy(id, x, y));
    commands.push_back(set_color(id, colour));
    add_packet(log, 100.0 + i * 0.001, commands);
  }
  return log;
}

void frame_of(benchmark::State& state, ReplayLog log, double t) {
  OfflineReplay replay(std::move(log), nullptr);
  replay.play_to(t);
  const render::SceneDocument doc = replay.document();
  const render::RenderSources sources = replay.sources();
  // Frame after frame, as a video is drawn.
  render::FrameMemory memory;
  for (auto _ : state) benchmark::DoNotOptimize(render::render_scene(doc, sources, {}, memory));
  state.counters["objects"] = static_cast<double>(doc.order.size());
}

void BM_DemoBusiestFrame(benchmark::State& state) { frame_of(state, demo_log(), DEMO_BUSIEST_S); }

void BM_ThousandObjectFrame(benchmark::State& state) { frame_of(state, thousand_objects(), 2.0); }

// The whole picture of a moment: the scene's document built and read as a page would, then drawn.
void BM_DemoBusiestPicture(benchmark::State& state) {
  OfflineReplay replay(demo_log(), nullptr);
  replay.play_to(DEMO_BUSIEST_S);
  for (auto _ : state) benchmark::DoNotOptimize(replay.picture(1));
}

void BM_DemoExport(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("render_bench_" + std::to_string(getpid()) + ".mp4");
  const render::VideoSpan span{.from = 0.0, .to = EXPORT_SECONDS, .fps = EXPORT_FPS};
  for (auto _ : state) {
    OfflineReplay replay(demo_log(), nullptr);
    export_video(replay, span, 1, path, [](int64_t, int64_t) { return true; });
  }
  state.counters["x_real_time"] = benchmark::Counter(EXPORT_SECONDS * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(span.frame_count() * state.iterations()),
                                                      benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}

// The same span drawn without encoding: the renderer's share of the export.
void BM_DemoExportFramesOnly(benchmark::State& state) {
  const render::VideoSpan span{.from = 0.0, .to = EXPORT_SECONDS, .fps = EXPORT_FPS};
  for (auto _ : state) {
    OfflineReplay replay(demo_log(), nullptr);
    for (int64_t k = 0; k < span.frame_count(); ++k) {
      replay.play_to(span.frame_time(k));
      benchmark::DoNotOptimize(replay.picture(1));
    }
  }
  state.counters["x_real_time"] = benchmark::Counter(EXPORT_SECONDS * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DemoBusiestFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoBusiestPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandObjectFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoExport)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DemoExportFramesOnly)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace ostrelws

BENCHMARK_MAIN();
