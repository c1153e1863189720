// Feeds arbitrary bytes to the stream parser in arbitrary chunk sizes. Beyond not crashing,
// the parser must keep its buffers bounded: what it holds back is at most one command.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "parser/stream_parser.h"
#include "scene/cache_persistence.h"
#include "scene/scene.h"

namespace {

// The longest command: SET_POINTS with a 16-bit count of 65535 points.
constexpr size_t MAX_PENDING = 6 + 4 * 65535;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Completed uploads are written to cache/ in the working directory: keep them out of the tree.
  static const auto dir = std::filesystem::temp_directory_path() / ("parser_fuzz_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  uint32_t seed = data[1] | 1u;
  data += 2;
  size -= 2;

  ostrelws::DebugLog log(nullptr);  // what the parser logs is not under test
  ostrelws::Scene scene(log, ostrelws::CACHE_DIR);
  scene.device.report_fw_version[0] = (mode & 1) ? 47 : 30;
  ostrelws::StreamParser parser(scene);
  const bool replay = mode & 2;

  size_t at = 0;
  while (at < size) {
    seed = seed * 1103515245u + 12345u;
    const size_t chunk = 1 + (seed >> 16) % ((mode & 4) ? 7 : 600);
    const ostrelws::ByteView piece(data + at, std::min(chunk, size - at));
    at += piece.size();
    try {
      if (replay) {
        std::lock_guard lock(scene.lock);
        parser.replay_feed(piece);
      } else {
        parser.feed(piece);
      }
    } catch (const std::exception&) {
      // The link reports these and goes on with the next message.
    }
    check(parser.buf.size() <= MAX_PENDING);
    check(parser.draw_stream_buf.size() <= MAX_PENDING);
    check(parser.fill.pending_bytes() <= ostrelws::FillPktAssembler::MAX_TOTAL_BYTES);
    parser.replies.clear();
  }
  return 0;
}
