#pragma once
// A command log prepared for replay: the list the page shows, the replayable steps and
// their grouping into the phone packets they arrived in.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/bytes.h"

namespace ostrelws {

struct ReplayStep {
  int64_t index = 0;
  double ts = 0.0;
  Bytes data;
  std::optional<int64_t> pkt_id;
};

// Consecutive steps of one phone packet.
struct ReplayPacket {
  int64_t first = 0;
  int64_t last = 0;
  double ts = 0.0;  // the first step's
};

// A named moment a test marked among the commands (POST /api/mark).
struct ReplayMark {
  std::string name;
  int64_t after_step = -1;  // the step it followed; -1 before the first
  double ts = 0.0;          // the log's time it was written at
};

struct ReplayLog {
  std::string name;  // the file's name, without its folder; empty when not read from a file
  std::vector<nlohmann::ordered_json> display;  // includes the virtual entries of ZLIB containers
  std::vector<ReplayStep> steps;
  std::vector<ReplayPacket> packets;
  std::vector<size_t> step_packet;  // per step, its packet's number
  std::vector<ReplayMark> marks;    // also in `display`, at their places
};

// What a log read for replay may hold, well above what the recorder writes into one file
// (it goes on in a new file at 64 MiB), so that no file is read into memory whatever its size.
struct ReplayLimits {
  uint64_t max_file_bytes = 256ull << 20;
  size_t max_line_bytes = 32u << 20;
  // Entries of the command list, the inner commands of compressed blocks included.
  size_t max_commands = 4'000'000;
};

// A log beyond one of the limits; the message says which.
class ReplayLogTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Broken lines are skipped, never fatal; past a limit, throws ReplayLogTooLarge.
ReplayLog parse_replay_log(std::istream& in, const ReplayLimits& limits = {});

// Throws std::runtime_error when the file cannot be read at all, ReplayLogTooLarge past a limit.
ReplayLog read_replay_log(const std::filesystem::path& path, const ReplayLimits& limits = {});

}  // namespace ostrelws
