/*
 * Turns recorded commands into replay log text and parses it in memory: log_line makes a JSON
 * object for one command, and parse_lines joins such lines and feeds them to parse_replay_log, so
 * a replay test needs no file.
 */
#pragma once
// Command log lines as the recorder writes them, for the replay tests.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/bytes.h"
#include "base/util.h"
#include "recording/replay_log.h"

namespace ostrelws::test {

inline std::string log_line(double ts, const Bytes& command, std::optional<int64_t> pkt_id) {
  // The op is read from the command's first byte, so the command must hold at least one.
  nlohmann::ordered_json line = {{"idx", 0},      {"ts", ts},          {"decode_ts", ts},
                                 {"render_ts", ts}, {"op", command.at(0)}, {"op_name", "X"},
                                 {"desc", "recorded"}, {"data", to_hex(command)}, {"zlib", false}};
  // A missing id is written as an explicit null, so the key is there either way.
  line["pkt_id"] = pkt_id ? nlohmann::ordered_json(*pkt_id) : nlohmann::ordered_json(nullptr);
  return line.dump();
}

inline ReplayLog parse_lines(const std::vector<std::string>& lines) {
  std::string text;
  // The newline ends the last line too.
  for (const std::string& line : lines) text += line + "\n";
  std::istringstream in(text);
  return parse_replay_log(in);
}

}  // namespace ostrelws::test
