// Throughput of the stream parser on a realistic drawing session, raw and in compressed
// blocks, against plain inflation of the same compressed bytes.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include "base/debug_log.h"
#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "scene/cache_persistence.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

using namespace phone;

// A HUD of 200 objects built once, then frames of updates the phone sends as things move.
Bytes draw_stream() {
  Bytes s;
  auto add = [&s](const Bytes& b) { s.insert(s.end(), b.begin(), b.end()); };
  for (uint16_t id = 1; id <= 200; ++id) {
    add(add_object(id % 3 == 0 ? OBJ_TYPE_TEXT : OBJ_TYPE_RECT_FILLED, id, 0xFFFF));
    // A grid of 40 columns: id 85 lands at x = 5 x 16 = 80, y = 2 x 80 = 160.
    add(set_xy(id, id % 40 * 16, id / 40 * 80));
    // The product wraps at 32 bits and scatters neighbouring ids over different colours, while the
    // OR fixes the top byte: id 1 gives 0xFF3779B1.
    add(set_color(id, 0xFF000000u | id * 2654435761u));
    add(set_rect(id, 60, 24, 4, 0));
    if (id % 3 == 0) add(set_text(id, id % 2, 1.0, 1, "Speed 42 km/h"));
    add(set_animator_small(id, id, 1 + id % 4, ANIM_FLAG_REPEAT, 0, 0.5, 100));
  }
  // The size is tested between frames, so the stream ends on a whole command, a little past 1 MiB.
  for (int frame = 0; s.size() < (1u << 20); ++frame) {
    for (uint16_t id = 1; id <= 200; id += 7) {
      add(set_xy(id, (frame + id) % 600, (frame * 3 + id) % 380));
      add(set_color(id, 0xFF00FF00u + frame));
    }
    // Object 3 is a text, being a multiple of 3, and the loop above never moves it. One changing
    // digit keeps the text at five characters.
    add(set_text(3, 0, 1.0, 0, "12:0" + std::to_string(frame % 10)));
  }
  return s;
}

// The phone packs up to ~4 KiB of commands into one block of one continuing stream.
std::vector<Bytes> compressed_blocks(const Bytes& plain) {
  // One deflater serves all blocks, so a later block may refer back to earlier data and the blocks
  // must be inflated in order. Only the first is passed as the start, and the block number wraps
  // from 255 to 0.
  Deflater deflater;
  std::vector<Bytes> blocks;
  for (size_t at = 0; at < plain.size(); at += 4096) {
    const Bytes part(plain.begin() + at, plain.begin() + std::min(plain.size(), at + 4096));
    blocks.push_back(zlib_block(static_cast<uint8_t>(blocks.size()), blocks.empty(), deflater.compress(part)));
  }
  return blocks;
}

// Built on the first call and then shared, so the benchmarks work on identical bytes. They call it
// before their timed loops.
const Bytes& stream() {
  static const Bytes s = draw_stream();
  return s;
}

// The last piece may be shorter: 1000 bytes at 512 go in as 512 and 488. Replies are dropped after
// each piece so that they do not pile up.
void feed_in_chunks(StreamParser& parser, const Bytes& data, size_t chunk) {
  for (size_t at = 0; at < data.size(); at += chunk) {
    parser.feed(ByteView(data).subspan(at, std::min(chunk, data.size() - at)));
    parser.replies.clear();
  }
}

void BM_ParserRaw(benchmark::State& state) {
  const Bytes& s = stream();
  DebugLog log(nullptr);
  for (auto _ : state) {
    // A fresh scene and parser per pass, so no objects carry over; building and destroying them is
    // part of the time.
    Scene scene(log, CACHE_DIR);
    StreamParser parser(scene);
    feed_in_chunks(parser, s, static_cast<size_t>(state.range(0)));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_ParserRaw)->Arg(20)->Arg(512)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_ParserZlib(benchmark::State& state) {
  const Bytes& s = stream();
  const std::vector<Bytes> blocks = compressed_blocks(s);
  Bytes wrapped;
  for (const Bytes& b : blocks) wrapped.insert(wrapped.end(), b.begin(), b.end());
  DebugLog log(nullptr);
  for (auto _ : state) {
    Scene scene(log, CACHE_DIR);
    StreamParser parser(scene);
    feed_in_chunks(parser, wrapped, static_cast<size_t>(state.range(0)));
  }
  // Counts the plain bytes, not the wrapped ones, so the rate compares directly with the raw and
  // inflate-only runs.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
  state.counters["compressed_bytes"] = static_cast<double>(wrapped.size());
}
BENCHMARK(BM_ParserZlib)->Arg(20)->Arg(512)->Arg(65536)->Unit(benchmark::kMillisecond);

// The baseline: inflating the same blocks with zlib alone.
void BM_PlainInflate(benchmark::State& state) {
  const Bytes& s = stream();
  const std::vector<Bytes> blocks = compressed_blocks(s);
  Bytes out(s.size() + 65536);
  for (auto _ : state) {
    z_stream z{};
    // A zlib stream with a window of up to 2^14 = 16384 bytes; inflate rejects a stream whose
    // header asks for more.
    inflateInit2(&z, 14);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    for (const Bytes& b : blocks) {
      // Skips the 4 bytes in front of each block's compressed data. The output pointer is not
      // reset, so the blocks unpack one after another into `out`.
      z.next_in = const_cast<Bytef*>(b.data() + 4);
      z.avail_in = static_cast<uInt>(b.size() - 4);
      inflate(&z, Z_NO_FLUSH);
    }
    benchmark::DoNotOptimize(out.data());
    inflateEnd(&z);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_PlainInflate)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrelws

BENCHMARK_MAIN();
