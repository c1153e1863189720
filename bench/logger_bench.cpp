// Commands per second through the live parser with the session recorder writing every
// command to its log, against the same parser with recording off, and the recorder's line
// formatting alone. The parser is fed in phone-sized messages, each ending in a flush.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "base/debug_log.h"
#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "recording/command_logger.h"
#include "recording/log_line.h"
#include "scene/cache_persistence.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

using namespace phone;

struct Session {
  Bytes bytes;
  std::vector<Bytes> commands;
};

// A HUD of 100 objects, then frames of moves, colour changes and a clock text.
const Session& session() {
  static const Session s = [] {
    Session out;
    auto add = [&out](const Bytes& b) {
      out.bytes.insert(out.bytes.end(), b.begin(), b.end());
      out.commands.push_back(b);
    };
    for (uint16_t id = 1; id <= 100; ++id) {
      add(add_object(id % 3 == 0 ? OBJ_TYPE_TEXT : OBJ_TYPE_RECT_FILLED, id, 0xFFFF));
      add(set_rect(id, 60, 24, 4, 0));
    }
    for (int frame = 0; out.commands.size() < 20000; ++frame) {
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
      Scene scene(log, CACHE_DIR);
      StreamParser parser(scene, recording ? &logger : nullptr);
      state.ResumeTiming();
      feed(parser, s.bytes);
      // Closing writes whatever is still gathered, so it is part of the cost.
      const auto name = logger.get_current_log_file();
      logger.close();
      state.PauseTiming();
      // Each run's file goes at once, so the disk holds one session at a time.
      if (name) std::filesystem::remove(dir / *name);
      state.ResumeTiming();
    }
  }
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.commands.size()));
}

void BM_ParserWithRecording(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_ParserWithRecording)->Unit(benchmark::kMillisecond);

// The lines alone, without the parser or the file: how much of a logged command is formatting.
void BM_FormatLines(benchmark::State& state) {
  const Session& s = session();
  for (auto _ : state) {
    std::string line;
    for (size_t i = 0; i < s.commands.size(); ++i) {
      const Bytes& c = s.commands[i];
      line.clear();
      append_log_line(line, {static_cast<int64_t>(i), 1.7e9, 1.7e9, c[0], false, 1}, c);
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.commands.size()));
}
BENCHMARK(BM_FormatLines)->Unit(benchmark::kMillisecond);

void BM_ParserWithoutRecording(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_ParserWithoutRecording)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrelws

BENCHMARK_MAIN();
