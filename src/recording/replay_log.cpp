/*
 * Turns a command log, one JSON object per line, into a display list, replayable steps and
 * packets. read_replay_log() opens a file and checks its size, and parse_replay_log() feeds its
 * lines one by one to add_line(), which appends a mark, or a command with its inner commands. One
 * LogInflater serves the whole log, so lines must be added in file order. group_packets() runs
 * last, over the finished steps.
 */
#include "recording/replay_log.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "parser/inflate_stream.h"
#include "parser/stream_parser.h"
#include "base/byte_readers.h"
#include "base/util.h"
#include "protocol/command_table.h"
#include "protocol/vocabulary.h"
#include "recording/command_description.h"
#include "recording/command_stream.h"
#include "recording/mark_line.h"

namespace ostrelws {

using nlohmann::ordered_json;

namespace {

constexpr int OP_SYSTEM_INFO = 1;
constexpr int OP_ZLIB = 34;
constexpr int ZLIB_WINDOW_BITS = 14;

std::string display_op_name(int opcode) {
  const std::string_view name = command_name(opcode);
  // An opcode 10 without a name shows as "0x0a".
  return name.empty() ? fmt::format("0x{:02x}", opcode) : std::string(name);
}

// Accepts the id as a JSON integer or as text holding one; a step without an id gets a packet of
// its own.
std::optional<int64_t> packet_id(const ordered_json& line) {
  const auto it = line.find("pkt_id");
  if (it == line.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<int64_t>();
  if (!it->is_string()) return std::nullopt;
  return whole_number_text(it->get<std::string>());
}

double line_ts(const ordered_json& line) {
  const auto it = line.find("ts");
  return it != line.end() && it->is_number() ? it->get<double>() : 0.0;
}

// The ZLIB commands of one log continue one compressed stream, as they did on the link.
class LogInflater {
 public:
  // Empty when the block inflates to nothing or cannot be inflated.
  Bytes inflate(ByteView command) {
    if (command.size() < 4) return {};
    // The first block starts a stream, and so does a block with the top bit set in the 16-bit word
    // at offset 2. Other blocks need the stream's earlier output, so it is kept between calls.
    if (!stream_ || (_u16_le(command, 2) & 0x8000)) stream_ = std::make_unique<InflateStream>(ZLIB_WINDOW_BITS);
    Bytes out;
    try {
      stream_->inflate_into(command.subspan(4), out, StreamParser::ZLIB_MAX_OUTPUT);
    } catch (const std::exception&) {
      // A failed stream cannot be continued; the next block starts a new one, and the partial
      // output is dropped.
      stream_.reset();
      return {};
    }
    return out;
  }

 private:
  std::unique_ptr<InflateStream> stream_;
};

// Inner commands are display rows only, not steps: replaying the container's bytes covers them.
// The third one in step 12 gets the text index "12 > 2" and the container's time.
void add_virtual_entries(ReplayLog& log, int64_t parent, double ts, std::vector<ordered_json> inner) {
  int64_t sub = 0;
  for (ordered_json& entry : inner) {
    const int opcode = entry.at("opcode").get<int>();
    entry["op"] = opcode;
    entry["idx"] = fmt::format("{} > {}", parent, sub++);
    entry["parent_idx"] = parent;
    entry["is_virtual"] = true;
    entry["ts"] = ts;
    entry["op_name"] = display_op_name(opcode);
    log.display.push_back(std::move(entry));
  }
}

std::string size_text(uint64_t bytes) {
  // 1048575 stays "1048575 bytes"; 268435456 becomes "256 MiB".
  if (bytes < (1u << 20)) return fmt::format("{} bytes", bytes);
  return fmt::format("{:.0f} MiB", static_cast<double>(bytes) / (1 << 20));
}

// Reads one line, without its newline, into text; false when the input has ended. A line
// past the limit is refused before it is held in memory whole.
bool read_line(std::istream& in, std::string& text, const ReplayLimits& limits, uint64_t& bytes_read,
               size_t line_number) {
  text.clear();
  std::streambuf* buffer = in.rdbuf();
  for (;;) {
    const int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
    // A last line without a newline still counts as a line. An empty line in the middle returns
    // true below, so it does not end the reading.
    if (c == std::char_traits<char>::eof()) return !text.empty();
    // Counts over all lines, newlines included; a log of exactly the limit passes.
    if (++bytes_read > limits.max_file_bytes) {
      throw ReplayLogTooLarge(
          fmt::format("Session log is larger than {}, the most that can be replayed", size_text(limits.max_file_bytes)));
    }
    if (c == '\n') return true;
    if (text.size() >= limits.max_line_bytes) {
      throw ReplayLogTooLarge(
          fmt::format("Line {} of the session log is longer than {}", line_number, size_text(limits.max_line_bytes)));
    }
    text.push_back(static_cast<char>(c));
  }
}

void add_line(ReplayLog& log, LogInflater& inflater, const std::string& text, size_t max_commands) {
  // With exceptions off, broken JSON comes back as a discarded value and the line is skipped.
  ordered_json line = ordered_json::parse(text, nullptr, false);
  if (line.is_discarded() || !line.is_object()) return;
  // -1 while there are no steps, which places a mark before the first command.
  const int64_t last_step = static_cast<int64_t>(log.steps.size()) - 1;
  if (auto mark = mark_entry(line, last_step)) {
    const auto ts = line.find("ts");
    // mark_entry() has checked that "name" is a string, so get() cannot throw here.
    log.marks.push_back({line["name"].get<std::string>(), last_step,
                         ts != line.end() && ts->is_number() ? ts->get<double>() : 0.0});
    log.display.push_back(std::move(*mark));
    return;
  }
  const auto op = line.find("op");
  const auto hex = line.find("data");
  if (op == line.end() || !op->is_number_integer() || hex == line.end() || !hex->is_string()) return;
  const int opcode = op->get<int>();
  if (opcode == OP_SYSTEM_INFO) return;
  auto data = from_hex(hex->get<std::string>());
  if (!data || data->empty()) return;

  // Equals the step's position in log.steps, which group_packets() and seeking index by. Skipped
  // lines take no number, so the logged "idx" is replaced.
  const int64_t index = static_cast<int64_t>(log.steps.size());
  const double ts = line_ts(line);
  ordered_json entry = line;
  entry["op_name"] = display_op_name(opcode);
  entry["idx"] = index;
  if (!entry.contains("explanation")) {
    const auto desc = line.find("desc");
    entry["explanation"] = desc != line.end() && desc->is_string() ? desc->get<std::string>()
                                                                   : get_command_description(opcode, *data);
  }
  const ordered_json fields = extract_ui_fields(opcode, *data);
  // Extracted fields overwrite members of the same name from the log line.
  for (const auto& [key, value] : fields.items()) entry[key] = value;

  const Bytes inflated = opcode == OP_ZLIB ? inflater.inflate(*data) : Bytes{};
  std::vector<ordered_json> inner;
  if (!inflated.empty()) {
    // Passes on the room left in the list: with a limit of 100 and 90 entries, 10. The min() keeps
    // the unsigned subtraction from wrapping.
    inner = parse_command_stream(inflated, max_commands - std::min(max_commands, log.display.size()));
    entry["is_container"] = true;
    entry["sub_count"] = inner.size();
    entry["explanation"] = fmt::format("ZLIB Packet ({}B -> {}B)", data->size(), inflated.size());
  }
  // The container goes in before its inner commands, so that they follow it in the list.
  log.display.push_back(std::move(entry));
  add_virtual_entries(log, index, ts, std::move(inner));
  log.steps.push_back(ReplayStep{index, ts, std::move(*data), packet_id(line)});
}

void group_packets(ReplayLog& log) {
  for (const ReplayStep& step : log.steps) {
    // A step joins only when the step right before it has the same id. Ids 7, 7, none, 7 give the
    // packets 0..1, 2..2 and 3..3, and step_packet 0, 0, 1, 2. A packet already in the list means
    // step.index is at least 1.
    const bool joins = !log.packets.empty() && step.pkt_id &&
                       log.steps[static_cast<size_t>(step.index - 1)].pkt_id == step.pkt_id;
    if (joins) {
      log.packets.back().last = step.index;
    } else {
      log.packets.push_back(ReplayPacket{step.index, step.index, step.ts});
    }
    log.step_packet.push_back(log.packets.size() - 1);
  }
}

}  // namespace

ReplayLog parse_replay_log(std::istream& in, const ReplayLimits& limits) {
  ReplayLog log;
  LogInflater inflater;
  std::string text;
  uint64_t bytes_read = 0;
  // Blank lines are counted too, so a number in an error message matches the file.
  for (size_t line_number = 1; read_line(in, text, limits, bytes_read, line_number); ++line_number) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    add_line(log, inflater, text, limits.max_commands);
    // The list holds the line's command and the inner commands of a compressed block.
    if (log.display.size() > limits.max_commands) {
      throw ReplayLogTooLarge(
          fmt::format("Session log holds more than {} commands, the most that can be replayed", limits.max_commands));
    }
  }
  group_packets(log);
  return log;
}

ReplayLog read_replay_log(const std::filesystem::path& path, const ReplayLimits& limits) {
  std::error_code ec;
  // Some systems let a directory be opened as a stream, so it is refused beforehand.
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error(fmt::format("Not a file: {}", path.string()));
  // Binary mode avoids newline translation, so the bytes counted are those in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("Cannot read {}", path.string()));
  // Refused before a line is read when the file says its size; a pipe or device is counted as read.
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && std::filesystem::is_regular_file(path, ec) && size > limits.max_file_bytes) {
    throw ReplayLogTooLarge(fmt::format("Session log is {}, larger than {}, the most that can be replayed", size_text(size),
                                        size_text(limits.max_file_bytes)));
  }
  ReplayLog log = parse_replay_log(in, limits);
  log.name = path.filename().string();
  return log;
}

}  // namespace ostrelws
