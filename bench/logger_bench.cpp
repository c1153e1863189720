// Commands per second through the live parser with the session recorder writing every
// command to its log, against the same parser with recording off.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "base/debug_log.h"
#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "recording/command_logger.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

using namespace phone;

struct Session {
  Bytes bytes;
  int64_t commands = 0;
};

// A HUD of 100 objects, then frames of moves, colour changes and a clock text.
const Session& session() {
  static const Session s = [] {
    Session out;
    auto add = [&out](const Bytes& b) {
      out.bytes.insert(out.bytes.end(), b.begin(), b.end());
      ++out.commands;
    };
    for (uint16_t id = 1; id <= 100; ++id) {
      add(add_object(id % 3 == 0 ? OBJ_TYPE_TEXT : OBJ_TYPE_RECT_FILLED, id, 0xFFFF));
      add(set_rect(id, 60, 24, 4, 0));
    }
    for (int frame = 0; out.commands < 20000; ++frame) {
      for (uint16_t id = 1; id <= 100; id += 5) {
        add(set_xy(id, (frame + id) % 600, (frame * 3 + id) % 380));
        add(set_color(id, 0xFF00FF00u + frame));
      }
      add(set_text(3, 0, 1.0, 0, "12:0" + std::to_string(frame % 10)));
    }
    return out;
  }();
  return s;
}

void feed(StreamParser& parser, const Bytes& data) {
  constexpr size_t CHUNK = 512;
  for (size_t at = 0; at < data.size(); at += CHUNK) {
    parser.feed(ByteView(data).subspan(at, std::min(CHUNK, data.size() - at)));
    parser.replies.clear();
  }
}

void run(benchmark::State& state, bool recording) {
  const Session& s = session();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ostrel_logger_bench_" + std::to_string(::getpid()));
  {
    DebugLog log(nullptr);
    CommandLogger logger(log, dir);
    for (auto _ : state) {
      state.PauseTiming();
      if (recording) logger.start_session();
      Scene scene(log);
      StreamParser parser(scene, recording ? &logger : nullptr);
      state.ResumeTiming();
      feed(parser, s.bytes);
      state.PauseTiming();
      // Each run's file goes at once, so the disk holds one session at a time.
      if (const auto name = logger.get_current_log_file()) {
        logger.close();
        std::filesystem::remove(dir / *name);
      }
      state.ResumeTiming();
    }
  }
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * s.commands);
}

void BM_ParserWithRecording(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_ParserWithRecording)->Unit(benchmark::kMillisecond);

void BM_ParserWithoutRecording(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_ParserWithoutRecording)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrelws

BENCHMARK_MAIN();
