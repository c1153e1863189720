/*
 * Feeds small session logs to the replay parser and checks the parts of its result against each
 * other: steps to send, the packets that group them, and the rows to display. Lines that cannot be
 * replayed are skipped, while a log that breaks a limit or cannot be read throws. A compressed
 * block stays one step but adds a row for each command inside, so display positions and step
 * numbers drift apart. Blocks are opened in log order, because a later one may continue the stream
 * of an earlier one.
 */
#include "recording/replay_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "phone_commands.h"
#include "base/util.h"
#include "replay_log_lines.h"

namespace ostrelws {
namespace {

using namespace phone;
using test::log_line;
using test::parse_lines;

// `first` and `last` are step indexes, both included, and `ts` is the time of the packet's first
// step.
struct PacketShape {
  int64_t first;
  int64_t last;
  double ts;
};

// Compares the packets with the expected ones, then checks the way back: the packet that
// step_packet gives for a step must contain that step. A failed ASSERT here leaves only this
// helper, and the calling test goes on.
void expect_packets(const ReplayLog& log, const std::vector<PacketShape>& expected) {
  ASSERT_EQ(log.packets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log.packets[i].first, expected[i].first) << "packet " << i;
    EXPECT_EQ(log.packets[i].last, expected[i].last) << "packet " << i;
    EXPECT_DOUBLE_EQ(log.packets[i].ts, expected[i].ts) << "packet " << i;
  }
  for (const ReplayStep& step : log.steps) {
    const ReplayPacket& packet = log.packets[log.step_packet[static_cast<size_t>(step.index)]];
    EXPECT_TRUE(packet.first <= step.index && step.index <= packet.last) << "step " << step.index;
  }
}

TEST(ReplayLog, TenCommandsInThreePacketsAndSkippedLines) {
  std::vector<std::string> lines;
  const int packet_of[10] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  for (int i = 0; i < 10; ++i) {
    // Each line's time is 100 + i * 0.01 + its packet number, so every step has its own. Step 4
    // opens packet 2 at 100 + 0.04 + 2 = 102.04, which shows that a packet takes its first step's
    // time.
    lines.push_back(log_line(100.0 + i * 0.01 + packet_of[i], set_xy(static_cast<uint16_t>(i), i, i), packet_of[i]));
    // The lines to skip go in after step 2, in the middle of packet 1. They must neither use up a
    // step number nor split the packet, which still covers steps 0 to 3.
    if (i == 2) {
      lines.push_back("");
      lines.push_back("not json");
      lines.push_back(log_line(100.5, Bytes{1, 2, 3}, 1));  // SYSTEM_INFO never replays
      lines.push_back(R"({"op": 19, "data": "zz", "pkt_id": 1, "ts": 101})");
      lines.push_back("   ");
    }
  }
  const ReplayLog log = parse_lines(lines);

  ASSERT_EQ(log.steps.size(), 10u);
  ASSERT_EQ(log.display.size(), 10u);
  for (int64_t i = 0; i < 10; ++i) {
    EXPECT_EQ(log.steps[static_cast<size_t>(i)].index, i);
    EXPECT_EQ(log.display[static_cast<size_t>(i)]["idx"], i);
    EXPECT_EQ(log.steps[static_cast<size_t>(i)].data, set_xy(static_cast<uint16_t>(i), i, i));
  }
  expect_packets(log, {{0, 3, 101.0}, {4, 6, 102.04}, {7, 9, 103.07}});
}

TEST(ReplayLog, PacketGroupingByPacketNumber) {
  const Bytes cmd = remove_object(1);
  struct Case {
    const char* label;
    std::vector<std::string> lines;
    std::vector<PacketShape> packets;
  };
  // Only neighbouring lines with the same number share a packet. A line without a number joins
  // nothing and also ends the run, so 5, none, 5 gives three packets.
  const Case cases[] = {
      {"a line without a packet number stands alone",
       {log_line(1, cmd, 5), log_line(2, cmd, std::nullopt), log_line(3, cmd, 5)},
       {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}}},
      {"two lines without a packet number are two packets",
       {log_line(1, cmd, std::nullopt), log_line(2, cmd, std::nullopt)},
       {{0, 0, 1}, {1, 1, 2}}},
      {"a packet number in text joins the same number",
       {log_line(1, cmd, 7), R"({"ts": 2, "op": 17, "data": "110100", "pkt_id": "7"})"},
       {{0, 1, 1}}},
      {"the same number later is a new packet", {log_line(1, cmd, 4), log_line(2, cmd, 5), log_line(3, cmd, 4)},
       {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    expect_packets(parse_lines(c.lines), c.packets);
  }
}

TEST(ReplayLog, DisplayEntryNamesDescribesAndExtracts) {
  const ReplayLog log = parse_lines({
      log_line(1, set_xy(7, 10, 20), 1),
      R"({"ts": 2, "op": 17, "data": "110900", "pkt_id": 1})",
      R"({"ts": 3, "op": 99, "data": "63", "pkt_id": 1})",
  });
  ASSERT_EQ(log.display.size(), 3u);
  EXPECT_EQ(log.display[0]["op_name"], "SET_XY");
  // An explanation stored in the log is shown as it is. The second line has none, so its text is
  // decoded from the bytes: 11 is opcode 17 and 0900 is id 9 in little-endian order.
  EXPECT_EQ(log.display[0]["explanation"], "recorded");
  EXPECT_EQ(log.display[0]["object_id"], 7);
  EXPECT_DOUBLE_EQ(log.display[0]["x"].get<double>(), 10.0);
  EXPECT_EQ(log.display[1]["explanation"], "Remove object id=9");
  EXPECT_EQ(log.display[2]["op_name"], "0x63");
}

TEST(ReplayLog, ZlibLinesBecomeContainersWithVirtualEntries) {
  Deflater deflater;
  const Bytes first_plain = concat({add_object(1, 3, 0), set_xy(3, 1, 2), set_color(3, 0xFF00FF00)});
  const Bytes second_plain = concat({remove_object(3), set_xy(4, 5, 6)});
  const Bytes first = zlib_block(0, true, deflater.compress(first_plain));
  // Uses the same Deflater as the first block and is not marked as a reset, so it can only be
  // opened after that block. Swapping the two compress calls or the two log lines would break it.
  const Bytes second = zlib_block(1, false, deflater.compress(second_plain));  // continues the stream
  const ReplayLog log = parse_lines({
      log_line(1, set_xy(1, 0, 0), 1),
      log_line(2, first, 2),
      log_line(3, second, 3),
      log_line(4, zlib_block(2, false, Bytes{0xde, 0xad, 0xbe, 0xef}), 4),
  });

  // Four lines give four steps, even though the last block does not decompress; what is sent is
  // the block as recorded.
  ASSERT_EQ(log.steps.size(), 4u);
  EXPECT_EQ(log.steps[1].data, first);
  // Row by row: step 0 at 0, the first container at 1 with its commands at 2 to 4, the second
  // container at 5 with its commands at 6 and 7, and the broken block at 8.
  ASSERT_EQ(log.display.size(), 1u + 1u + 3u + 1u + 2u + 1u);

  const auto& container = log.display[1];
  EXPECT_EQ(container["is_container"], true);
  EXPECT_EQ(container["sub_count"], 3);
  EXPECT_EQ(container["idx"], 1);
  EXPECT_EQ(container["explanation"],
            "ZLIB Packet (" + std::to_string(first.size()) + "B -> " + std::to_string(first_plain.size()) + "B)");
  // "1 > 1" is the second command inside step 1, as inner commands count from 0. Inner rows have
  // no time of their own and take that of the container's line.
  const auto& inner = log.display[3];
  EXPECT_EQ(inner["idx"], "1 > 1");
  EXPECT_EQ(inner["parent_idx"], 1);
  EXPECT_EQ(inner["is_virtual"], true);
  EXPECT_EQ(inner["op"], 19);
  EXPECT_EQ(inner["op_name"], "SET_XY");
  EXPECT_DOUBLE_EQ(inner["ts"].get<double>(), 2.0);
  EXPECT_EQ(inner["data"], to_hex(set_xy(3, 1, 2)));

  EXPECT_EQ(log.display[5]["sub_count"], 2);
  EXPECT_EQ(log.display[7]["idx"], "2 > 1");

  const auto& broken = log.display[8];
  EXPECT_EQ(broken["idx"], 3);
  // A block that cannot be opened is still listed as an ordinary row with its step number, but
  // without inner rows.
  EXPECT_FALSE(broken.contains("is_container"));
}

struct LimitCase {
  const char* name;
  std::vector<std::string> lines;
  const char* refusal;  // nullptr: the log loads
};

// Small limits so that each case shows one of them: file 2 KiB, line 300 bytes, 5 commands.
TEST(ReplayLog, LimitsOnFileLineAndCommandCount) {
  const ReplayLimits limits{.max_file_bytes = 2048, .max_line_bytes = 300, .max_commands = 5};
  const std::string line = log_line(1, set_xy(1, 2, 3), 1);
  const auto repeated = [&](size_t n) { return std::vector<std::string>(n, line); };
  Deflater deflater;
  const Bytes xy = set_xy(3, 1, 2);
  // A single line and a single step, but six commands once opened, so the limit has to count the
  // commands inside a block.
  const std::string six_inside = log_line(2, zlib_block(0, true, deflater.compress(concat({xy, xy, xy, xy, xy, xy}))), 2);
  const LimitCase cases[] = {
      {"within every limit", repeated(5), nullptr},
      {"a line past the line limit", {line, line + std::string(300, ' ')}, "Line 2 of the session log is longer than 300 bytes"},
      {"blank lines count toward the file size", {line, std::string(2048, '\n')}, "larger than 2048 bytes"},
      {"one command too many", repeated(6), "holds more than 5 commands"},
      {"a compressed block that opens to too many", {six_inside}, "holds more than 5 commands"},
  };
  for (const LimitCase& c : cases) {
    std::string text;
    for (const std::string& l : c.lines) text += l + "\n";
    std::istringstream in(text);
    if (!c.refusal) {
      // Five lines against a limit of 5 commands: reaching a limit exactly is allowed.
      EXPECT_EQ(parse_replay_log(in, limits).steps.size(), c.lines.size()) << c.name;
      continue;
    }
    // Caught by hand rather than with EXPECT_THROW, because the message shows which limit was hit.
    try {
      parse_replay_log(in, limits);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const ReplayLogTooLarge& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

// A file that says its size is refused before it is read; a device that never ends is
// refused at the line limit instead of being read into memory.
TEST(ReplayLog, OversizedFileAndEndlessDeviceAreRefused) {
  const auto path = std::filesystem::temp_directory_path() / "ostrel_replay_limit_test.txt";
  {
    // The inner block closes the stream, so all 4096 bytes are on disk before the size is read;
    // the limit below is one byte less.
    std::ofstream out(path, std::ios::binary);
    out << std::string(4096, 'x');
  }
  EXPECT_THROW(read_replay_log(path, {.max_file_bytes = 4095}), ReplayLogTooLarge);
  std::filesystem::remove(path);
  // The device reports no useful size and never yields a newline, so only the limit of 65536 bytes
  // per line ends the read.
  EXPECT_THROW(read_replay_log("/dev/zero", {.max_line_bytes = 1 << 16}), ReplayLogTooLarge);
}

TEST(ReplayLog, UnreadableFileFailsTheLoad) {
  EXPECT_THROW(read_replay_log("/nonexistent/ostrel/session.txt"), std::runtime_error);
  // A directory exists but has no content to read as a file, so it has to fail like a missing path
  // instead of loading as an empty log.
  EXPECT_THROW(read_replay_log(std::filesystem::temp_directory_path()), std::runtime_error);
}

}  // namespace
}  // namespace ostrelws
