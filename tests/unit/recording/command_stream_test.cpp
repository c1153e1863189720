/*
 * Builds whole phone commands and checks that the framing functions, the list splitter and the
 * replay parser agree on where each one ends and what it is called. The samples of split_cases()
 * run through two paths: directly through parse_command_stream, and inside a compressed block
 * through the replay parser. Other tests walk COMMAND_TABLE and all 256 opcode values, so a change
 * to the table shows up here. The exact JSON and text checks pin down what the command list
 * displays.
 */
#include "recording/command_stream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <fmt/format.h>

#include "phone_commands.h"
#include "protocol/command_framing.h"
#include "protocol/command_table.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "recording/log_line.h"
#include "replay_log_lines.h"

namespace ostrelws {
namespace {

using namespace phone;

// The expected length is the size of `command` itself, so a sample must hold exactly one command
// without spare bytes. `name` appears only in failure messages.
struct SplitCase {
  const char* name;
  Bytes command;  // one whole command
};

// Pads a hand-written head with zeros up to the full command length. `total` counts the head too,
// and a smaller value would cut the head off. For the 16-bit point count, the head ends in 1, 0,
// which is a count of 1, so the total is 6 head bytes plus one 4-byte point, 10 in all.
Bytes zeros_after(Bytes head, size_t total) {
  head.resize(total, 0);
  return head;
}

// One of each length rule and its variants, built as the phone writes them.
std::vector<SplitCase> split_cases() {
  return {
      {"fixed", set_xy(5, 1, 2)},
      {"text", set_text(5, 0, 1.0, 0, "Hello")},
      {"points, 8-bit count", set_points_8(5, {{1, 2}, {3, 4}})},
      {"points, 16-bit count", zeros_after({21, 5, 0, 200, 1, 0}, 6 + 4 * 1)},
      {"animator link", set_animator(5, 2, 1, 0)},
      {"animator small", set_animator_small(5, 2, 1, 0, 0, 1, 1)},
      {"animator full quad", set_animator(5, 2, 1, ANIM_FLAG_FULL | ANIM_FLAG_QUAD, 0, 1, 2, 3)},
      {"update small", update_animators(1, 9, ANIM_FLAG_SMALL, 0, 1, 2)},
      {"update full", update_animators(1, 9, 0, 0, 1, 2)},
      {"geometry, inline mesh", set_geometry(5, 0, geometry_data({0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {0, 1, 2}))},
      {"3 x 3 matrix, nine elements", set_matrix(5, 0, 0x1FF, {1, 0, 0, 0, 1, 0, 0, 0, 1})},
      {"4 x 4 matrix, two elements", set_matrix(5, MAT_FLAG_4x4, 0x0101, {2, 3})},
      {"vec", set_vec(5, 1, 1, 2, 3)},
      {"vec with a sprite size", set_vec(5, 2, 1, 2, 3, 4, 5)},
      {"upload chunk, newer header", fill_chunk(32, 0x0305, 0, true, {1, 2, 3}, true)},
      {"video chunk", fill_chunk(35, 0x0001, 2, false, {9, 9, 9, 9}, true)},
      {"audio", zeros_after({36, 40}, 42)},
      {"user texture", user_texture(3, 0, 1, 64, 32)},
      {"camera snap", zeros_after({38}, 15)},
      {"object screen", zeros_after({47, 1, 0, 0, 3}, 8)},
      {"ZLIB block", zlib_block(0, true, Deflater().compress(set_xy(1, 2, 3)))},
  };
}

// Each command is followed by another, so a length read wrong shows in both.
TEST(CommandStream, SplitsEveryCommandKindAtItsFramedLength) {
  const Bytes next = remove_object(9);
  for (const SplitCase& c : split_cases()) {
    // Checks the sample before the splitter: if the sample itself had the wrong length, the later
    // failures would point at the wrong code.
    ASSERT_EQ(command_length(c.command, DEFAULT_REPORT_FW_VERSION[0]), c.command.size()) << c.name << ": the sample";
    const auto listed = parse_command_stream(concat({c.command, next}));
    // The count must hold before listed[1] is read. A length read too short leaves bytes that turn
    // into extra commands, and one read too long swallows the opcode of the Remove command.
    ASSERT_EQ(listed.size(), 2u) << c.name;
    EXPECT_EQ(listed[0]["size"], c.command.size()) << c.name;
    EXPECT_EQ(listed[0]["data"], to_hex(c.command)) << c.name;
    EXPECT_EQ(listed[1]["explanation"], "Remove object id=9") << c.name;
  }
}

// The replay list opens compressed blocks with the same splitter.
TEST(CommandStream, SplitsEveryCommandKindInsideACompressedBlock) {
  const Bytes next = remove_object(9);
  for (const SplitCase& c : split_cases()) {
    if (c.command[0] == OUT_OPCODE_ZLIB) continue;  // blocks do not nest in a recorded block
    // A new Deflater for each case, because each block is marked as a reset and so has to start
    // its own compressed stream.
    Deflater deflater;
    const ReplayLog log =
        test::parse_lines({test::log_line(1, zlib_block(0, true, deflater.compress(concat({c.command, next}))), 1)});
    // Three rows: the container at 0, then the command under test at 1 and the Remove command at
    // 2.
    ASSERT_EQ(log.display.size(), 3u) << c.name;
    EXPECT_EQ(log.display[1]["data"], to_hex(c.command)) << c.name;
    EXPECT_EQ(log.display[1]["size"], c.command.size()) << c.name;
    EXPECT_EQ(log.display[2]["explanation"], "Remove object id=9") << c.name;
  }
}

// Every command of the table, in its shortest form: the interpreter's framing, the list's
// splitter and the names of the list and the log file agree with the one table.
TEST(CommandStream, FramingSplitterAndNamesComeFromTheOneTable) {
  const int fw = DEFAULT_REPORT_FW_VERSION[0];
  for (const CommandSpec& spec : COMMAND_TABLE) {
    // With zeros after the opcode, every count, length and flag reads as zero, which gives the
    // shortest form. The buffer is far longer than needed so that framing is never short of bytes;
    // the command is then cut to the framed length.
    Bytes room(512, 0);
    room[0] = static_cast<uint8_t>(spec.opcode);
    const size_t framed = command_length(room, fw);
    ASSERT_GT(framed, 0u) << spec.name;
    const Bytes command(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(framed));
    // The length must come out the same from the exact command as from the oversized buffer.
    EXPECT_EQ(announced_length(command, fw), framed) << spec.name;
    const auto listed = parse_command_stream(command);
    ASSERT_EQ(listed.size(), 1u) << spec.name;
    EXPECT_EQ(listed[0]["size"], framed) << spec.name;
    EXPECT_EQ(listed[0]["op_name"], spec.name) << spec.name;
    EXPECT_EQ(OUT_OPCODE_NAMES.at(spec.opcode), spec.name);
  }
}

// Stored logs and the tools that read them know these names; every other command is
// logged by its table name.
TEST(LogFileOpName, KeepsTheNamesLogFilesHaveAlwaysCarried) {
  // Opcodes whose log file name is fixed here whatever the table says. These are stored names, not
  // descriptions: 35 is a video chunk in split_cases() yet is logged as USER_TEXTURE. Changing an
  // entry breaks the match with logs already written.
  const std::map<int, std::string> kept = {
      {2, "UNKNOWN_0x02"},  {5, "CAMERA_SNAP"},   {6, "UNKNOWN_0x06"},  {7, "UNKNOWN_0x07"},  {35, "USER_TEXTURE"},
      {36, "UPLOAD_VIDEO"}, {37, "HANDSHAKE"},    {38, "UNKNOWN_0x26"}, {39, "UNKNOWN_0x27"}, {40, "UNKNOWN_0x28"},
      {41, "UNKNOWN_0x29"}, {46, "UNKNOWN_0x2E"}, {47, "UNKNOWN_0x2F"}, {0x50, "UNKNOWN_0x50"},
  };
  // Covers every possible opcode byte. A kept name wins, then the table name, then UNKNOWN_ with
  // two upper-case hex digits; 19 is in no kept entry and so is logged as SET_XY.
  for (int op = 0; op < 256; ++op) {
    const auto alias = kept.find(op);
    const std::string_view table = command_name(op);
    const std::string expected = alias != kept.end() ? alias->second
                                 : table.empty()     ? fmt::format("UNKNOWN_0x{:02X}", op)
                                                     : std::string(table);
    EXPECT_EQ(log_file_op_name(op), expected) << "opcode " << op;
  }
}

TEST(CommandStream, SplitsConcatenatedCommands) {
  // Sizes in order: 7, 9, 4 and 1 bytes, then 3 bytes of a command that needs 7.
  const Bytes stream = concat({set_xy(5, 12.5, -3.5), set_text(6, 0, 1.0, 0, "Hi"), enable_device(11, 1, 0x84),
                               Bytes{0x50}, Bytes{18, 5, 0}});
  const auto commands = parse_command_stream(stream);
  ASSERT_EQ(commands.size(), 5u);

  // Coordinates travel as signed 16-bit little-endian sixteenths: 12.5 * 16 = 200 gives c800, and
  // -3.5 * 16 = -56 gives c8ff. Comparing ordered_json values also compares the order of the keys.
  EXPECT_EQ(commands[0], nlohmann::ordered_json::parse(R"({"opcode":19,"op_name":"SET_XY","data":"130500c800c8ff",
      "explanation":"Set XY id=5 x=12.5 y=-3.5","size":7,"object_id":5,"x":12.5,"y":-3.5})"));
  EXPECT_EQ(commands[1]["explanation"], "Set text id=6 text='Hi'");
  EXPECT_EQ(commands[1]["text"], "Hi");
  EXPECT_EQ(commands[1]["size"], 9);
  EXPECT_EQ(commands[2]["explanation"], "Enable CAMERA (val=0x84)");
  EXPECT_EQ(commands[2]["data"], "030b0184");
  // An opcode without a table entry takes one byte, so the splitter can go on to the next command.
  // The list shows the bare hex value, while the log file name for the same opcode is
  // UNKNOWN_0x50.
  EXPECT_EQ(commands[3]["op_name"], "0x50");
  EXPECT_EQ(commands[3]["size"], 1);
  // The cut-off command at the end keeps its stated size and the bytes that are there.
  EXPECT_EQ(commands[4]["data"], "120500");
  // With its fields missing, the command cannot be described, so the explanation falls back to the
  // name.
  EXPECT_EQ(commands[4]["size"], 7);
  EXPECT_EQ(commands[4]["explanation"], "SET_COLOR");
}

TEST(CommandStream, ListsAZlibContainerAsOneCommand) {
  Deflater deflater;
  const Bytes block = zlib_block(0, true, deflater.compress(concat({set_xy(5, 1, 2), set_xy(6, 3, 4)})));
  // This list does not open the block, unlike the replay parser: the two inner commands give no
  // rows. The `len` in the explanation counts the whole block, header included.
  const auto commands = parse_command_stream(concat({block, remove_object(5)}));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]["op_name"], "ZLIB");
  EXPECT_EQ(commands[0]["size"], static_cast<int>(block.size()));
  EXPECT_EQ(commands[0]["explanation"], "ZLIB packet (reset=True, len=" + std::to_string(block.size()) + ")");
  EXPECT_EQ(commands[1]["explanation"], "Remove object id=5");
}

}  // namespace
}  // namespace ostrelws
