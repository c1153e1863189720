#pragma once
// A command log prepared for replay: the list the page shows, the replayable steps and
// their grouping into the phone packets they arrived in.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/bytes.h"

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

struct ReplayLog {
  std::string name;  // the file's name, without its folder; empty when not read from a file
  std::vector<nlohmann::ordered_json> display;  // includes the virtual entries of ZLIB containers
  std::vector<ReplayStep> steps;
  std::vector<ReplayPacket> packets;
  std::vector<size_t> step_packet;  // per step, its packet's number
};

// Broken lines are skipped, never fatal.
ReplayLog parse_replay_log(std::istream& in);

// Throws std::runtime_error when the file cannot be read at all.
ReplayLog read_replay_log(const std::filesystem::path& path);

}  // namespace ostrelws
