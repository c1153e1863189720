/*
 * Checks how a raw run of command bytes is cut into single commands. The size function works out a
 * packet's length from its opcode and, for variable packets, from counts or flags in its header;
 * the stream parser steps forward by that length and describes each piece. A wrong size would
 * therefore shift every command after it, which is why the sizes have a table of their own.
 */
#include "recording/command_stream.h"

#include <gtest/gtest.h>

#include "phone_commands.h"
#include "protocol/vocabulary.h"

namespace ostrelws {
namespace {

using namespace phone;

struct SizeCase {
  const char* label;
  Bytes data;
  int size;
};

// Header plus payload in each variable case: "Hello" is 7 + 5 = 12, and the zlib length 0xC005
// loses its top two bits to become 5, plus 4 is 9. Points allow two layouts, 4 + 4n with an 8-bit
// count or 6 + 4n with a 16-bit one. A count byte of 200 would need 804 bytes, so the 16-bit count
// of 1 is used and gives 10; if neither fits, the smaller of 16 and 42 is taken. Unknown opcodes
// and short headers give 1.
TEST(CommandStream, PacketSizesFollowTheRecordersTable) {
  const SizeCase cases[] = {
      {"fixed", Bytes{1, 1, 0}, 3},
      {"opcode 5 is sized as a snapshot", Bytes{5}, 15},
      {"opcode 35 is sized as a user texture", Bytes{35}, 8},
      {"matrix has one fixed size", Bytes{30}, 32},
      {"not in the table", Bytes{2, 9, 9, 9}, 1},
      {"camera snap is not in the table", Bytes{38}, 1},
      {"unknown", Bytes{0x50}, 1},
      {"text", set_text(5, 0, 1.0, 0, "Hello"), 12},
      {"text, short header", Bytes{22, 5, 0}, 1},
      {"points, 8-bit count fits", set_points_8(5, {{1, 2}, {3, 4}}), 12},
      {"points, only the 16-bit count fits", Bytes{21, 5, 0, 200, 1, 0, 0, 0, 0, 0}, 10},
      {"points, neither fits: the smaller", Bytes{21, 5, 0, 3, 9, 0}, 16},
      {"points, no 16-bit count", Bytes{21, 5, 0, 1}, 8},
      {"animator small", set_animator_small(5, 2, 1, 0, 0, 1, 1), 12},
      {"animator full", Bytes{28, 5, 0, 2, 0, 1, ANIM_FLAG_FULL}, 16},
      {"animator link", Bytes{28, 5, 0, 2, 0, 1, 0}, 7},
      {"animator, short", Bytes{28, 5, 0}, 1},
      {"update small", Bytes{24, 1, 0, 9, 0, ANIM_FLAG_SMALL}, 11},
      {"update full", Bytes{24, 1, 0, 9, 0, 0}, 15},
      {"upload", fill_chunk(32, 0x0305, 0, true, {1, 2, 3}, true), 10},
      {"upload, short", Bytes{32, 5, 3, 0, 0, 0}, 1},
      {"zlib, reset and bit 14 masked", Bytes{34, 0, 5, 0xC0}, 9},
      {"vec type 2", Bytes{31, 5, 0, 2}, 24},
      {"vec", Bytes{31, 5, 0, 0}, 16},
      {"vec, short", Bytes{31, 5, 0}, 1},
      {"opcode 36", Bytes{36, 0, 0, 10, 0}, 15},
      {"opcode 37", Bytes{37, 4, 0}, 7},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(get_packet_size(c.data[0], c.data), c.size) << c.label;
}

TEST(CommandStream, SplitsConcatenatedCommands) {
  // The unknown byte 0x50 counts as one byte long, so the parser moves past it and still finds the
  // colour command behind it.
  const Bytes stream = concat({set_xy(5, 12.5, -3.5), set_text(6, 0, 1.0, 0, "Hi"), enable_device(11, 1, 0x84),
                               Bytes{0x50}, Bytes{18, 5, 0}});
  const auto commands = parse_command_stream(stream);
  ASSERT_EQ(commands.size(), 5u);

  // Coordinates are little-endian sixteenths: c800 is 200, or 12.5, and c8ff is -56, or -3.5. The
  // extracted fields follow the common keys in the same object.
  EXPECT_EQ(commands[0], nlohmann::ordered_json::parse(R"({"opcode":19,"op_name":"SET_XY","data":"130500c800c8ff",
      "explanation":"Set XY id=5 x=12.5 y=-3.5","size":7,"object_id":5,"x":12.5,"y":-3.5})"));
  EXPECT_EQ(commands[1]["explanation"], "Set text id=6 text='Hi'");
  EXPECT_EQ(commands[1]["text"], "Hi");
  EXPECT_EQ(commands[1]["size"], 9);
  EXPECT_EQ(commands[2]["explanation"], "Enable CAMERA (val=0x84)");
  EXPECT_EQ(commands[2]["data"], "030b0184");
  EXPECT_EQ(commands[3]["op_name"], "0x50");
  EXPECT_EQ(commands[3]["size"], 1);
  // The cut-off command at the end keeps its stated size and the bytes that are there.
  EXPECT_EQ(commands[4]["data"], "120500");
  EXPECT_EQ(commands[4]["size"], 7);
  EXPECT_EQ(commands[4]["explanation"], "SET_COLOR");
}

TEST(CommandStream, ListsAZlibContainerAsOneCommand) {
  Deflater deflater;
  const Bytes block = zlib_block(0, true, deflater.compress(concat({set_xy(5, 1, 2), set_xy(6, 3, 4)})));
  const auto commands = parse_command_stream(concat({block, remove_object(5)}));
  // The two moves inside the container are not unpacked, so with the remove command there are two
  // entries and not three.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]["op_name"], "ZLIB");
  EXPECT_EQ(commands[0]["size"], static_cast<int>(block.size()));
  EXPECT_EQ(commands[0]["explanation"], "ZLIB packet (reset=True, len=" + std::to_string(block.size()) + ")");
  EXPECT_EQ(commands[1]["explanation"], "Remove object id=5");
}

}  // namespace
}  // namespace ostrelws
