/*
 * Checks how the parser finds where a command ends before running it. command_length returns the
 * full length, or 0 while bytes are missing. Two commands have two possible header layouts, and
 * choose_points_layout and read_fill_chunk decide between them from the bytes at hand; an empty
 * optional means that more input is needed. The number 47 passed along is the firmware's major
 * version, which settles only the chunk header cases where both readings are complete.
 */
#include "protocol/command_framing.h"

#include <gtest/gtest.h>

#include "protocol/vocabulary.h"

namespace ostrelws {
namespace {

Bytes with_tail(Bytes b, size_t total) {
  b.resize(total, 0);
  return b;
}

struct LengthCase {
  const char* name;
  Bytes head;      // opcode and the header bytes that decide the length
  size_t length;   // expected full length
};

// Every known opcode, with each variable form; the command is padded to its full length.
TEST(CommandLength, EveryOpcodeConsumesItsLength) {
  // Variable lengths are a header plus a counted payload. Text is 7 + 5 = 12, and inline geometry
  // is 7 + 0x012C = 307. A matrix takes 6 bytes plus 4 for each mask bit set: 0x24 has two, giving
  // 14, a 3x3 uses at most nine, giving 42, and a 4x4 uses sixteen, giving 70.
  const std::vector<LengthCase> cases = {
      {"SYSTEM_INFO", {1}, 3},
      {"ENABLE_DEVICE", {3}, 4},
      {"SET_SESSION_PARAM", {4}, 18},
      {"OTA_START", {6}, 6},
      {"RTT", {7}, 19},
      {"ADD_OBJECT", {16}, 6},
      {"REMOVE_OBJECT", {17}, 3},
      {"SET_COLOR", {18}, 7},
      {"SET_XY", {19}, 7},
      {"SET_PEN", {20}, 6},
      {"SET_POINTS 8-bit count 2", {21, 1, 0, 2, 0x00, 0x01}, 12},
      {"SET_TEXT 5 chars", {22, 1, 0, 0, 16, 0, 5}, 12},
      {"SET_TEXTURE", {23}, 13},
      {"UPDATE_ANIMATORS small", {24, 0, 0, 0, 0, ANIM_FLAG_SMALL}, 11},
      {"UPDATE_ANIMATORS small quad", {24, 0, 0, 0, 0, ANIM_FLAG_SMALL | ANIM_FLAG_QUAD}, 13},
      {"UPDATE_ANIMATORS no size flag reads full", {24, 0, 0, 0, 0, 0}, 15},
      {"UPDATE_ANIMATORS full quad", {24, 0, 0, 0, 0, ANIM_FLAG_FULL | ANIM_FLAG_QUAD}, 19},
      {"SET_RECT", {25}, 10},
      {"SET_RADIAL", {26}, 11},
      {"SET_GRAD", {27}, 12},
      {"SET_ANIMATOR no payload", {28, 0, 0, 0, 0, 1, 0}, 7},
      {"SET_ANIMATOR quad alone", {28, 0, 0, 0, 0, 1, ANIM_FLAG_QUAD}, 7},
      {"SET_ANIMATOR small repeat", {28, 0, 0, 0, 0, 1, 0x0A}, 12},
      {"SET_ANIMATOR small full quad reads small", {28, 0, 0, 0, 0, 1, 0x38}, 14},
      {"SET_ANIMATOR full", {28, 0, 0, 0, 0, 1, ANIM_FLAG_FULL}, 16},
      {"SET_ANIMATOR full quad", {28, 0, 0, 0, 0, 1, ANIM_FLAG_FULL | ANIM_FLAG_QUAD}, 20},
      {"SET_GEOMETRY cached", {29, 1, 0, 0, 0, 0, 0}, 7},
      {"SET_GEOMETRY inline 300", {29, 1, 0, 0, 0, 0x2C, 0x01}, 307},
      {"SET_MATRIX 3x3 two elements", {30, 1, 0, 0, 0x24, 0x00}, 14},
      {"SET_MATRIX 3x3 ignores bits above 8", {30, 1, 0, 0, 0xFF, 0xFF}, 42},
      {"SET_MATRIX 4x4 all", {30, 1, 0, MAT_FLAG_4x4, 0xFF, 0xFF}, 70},
      {"SET_VEC", {31, 1, 0, 1}, 16},
      {"SET_VEC billboard", {31, 1, 0, 2}, 24},
      {"UPLOAD_CACHE newer", {32, 0x05, 0x03, 0x00, 0x80, 0x0A, 0x00}, 17},
      {"CACHE_ACTIVE", {33}, 6},
      {"ZLIB 10", {34, 0, 0x0A, 0x80}, 14},
      {"ZLIB bit 14 ignored", {34, 0, 0x0A, 0x40}, 14},
      {"UPLOAD_AUDIO 40", {36, 40}, 42},
      {"USER_TEXTURE", {37}, 8},
      {"CAMERA_SNAP", {38}, 15},
      {"PLAY_SOUND", {40}, 7},
      {"EYETRACKER_SNAP", {41}, 15},
      {"IPC_FLOW", {46}, 2},
      {"SET_OBJECT_SCREEN 3", {47, 1, 0, 0, 3}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes full = with_tail(c.head, c.length);
    EXPECT_EQ(command_length(full, 47), c.length);
    // One byte short is never complete.
    EXPECT_EQ(command_length(ByteView(full).first(c.length - 1), 47), 0u);
  }
}

// Layout A has a one-byte count at index 3 and a 4-byte header. Layout B has a two-byte count at
// index 4 and a 6-byte header. Both use 4 bytes per point.
TEST(PointsLayout, ChoiceFollowsWhatFitsAndWhatFollows) {
  const uint8_t next_op = OUT_OPCODE_SET_OBJECT_XY;
  struct Case {
    const char* name;
    Bytes stream;
    std::optional<size_t> header;  // nullopt: wait for more
    int count;
  };
  // Read as A, the count 0xFF needs 4 + 4 * 255 = 1024 bytes. Read as B, the count is 2 and needs
  // 14, which the stream has, with a known opcode right behind.
  Bytes b_two_points = {21, 1, 0, 0xFF, 0x02, 0x00};
  b_two_points.resize(14, 0x11);
  b_two_points.push_back(next_op);
  // Read as B, bytes 4 and 5 give a count of 0x0100 and a need of 6 + 4 * 256 = 1030 bytes, so
  // only A fits.
  Bytes a_two_points = {21, 1, 0, 2, 0x00, 0x01, 0, 0, 0, 0, 0, 0, next_op};
  // A has count 0 and ends after 4 bytes, where 0x03 is itself a known opcode. B has count 3 and
  // ends after 18, where next_op follows. With both plausible, the one-byte count is preferred.
  Bytes both_fit = {21, 1, 0, 0x00, 0x03, 0x00};
  both_fit.resize(18, 0x22);
  both_fit.push_back(next_op);
  const std::vector<Case> cases = {
      {"B would need 1030 bytes: A with two points", a_two_points, 4, 2},
      {"A would need 1024 bytes: B with two points", b_two_points, 6, 2},
      {"both fit and both plausible: A wins", both_fit, 4, 0},
      {"neither fits yet", {21, 1, 0, 3, 0x05, 0x00, 0, 0}, std::nullopt, 0},
      {"three bytes only", {21, 1, 0}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto layout = choose_points_layout(c.stream);
    // Presence is compared first, so the early continue below can skip only cases that expect to
    // wait.
    ASSERT_EQ(layout.has_value(), c.header.has_value());
    if (!layout) continue;
    EXPECT_EQ(layout->header_len, *c.header);
    EXPECT_EQ(layout->count, c.count);
  }
}

TEST(PointsLayout, BothFitOnlyBPlausible) {
  // A = 4 + 4*1 = 8 bytes, followed by 0xEE (unknown); B = 6 + 4*2 = 14 bytes, then a known opcode.
  Bytes s = {21, 1, 0, 1, 0x02, 0x00, 0xAA, 0xBB, 0xEE, 0, 0, 0, 0, 0, OUT_OPCODE_SET_OBJECT_XY};
  const auto layout = choose_points_layout(s);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->header_len, 6u);
  EXPECT_EQ(layout->count, 2);
}

TEST(FillChunk, HeaderChoiceByGenerationAndCompleteness) {
  struct Case {
    const char* name;
    Bytes stream;
    int fw_major;
    std::optional<size_t> header;
    int flags;
  };
  // Flags 0x0305 (slot 5, image), index 0x8000, 2 payload bytes, newer header: 7 + 2 bytes.
  const Bytes newer = {32, 0x05, 0x03, 0x00, 0x80, 0x02, 0x00, 0xAB, 0xCD};
  // Older header: flags 0x05, index 0x8000, 3 payload bytes: 6 + 3 bytes. Read the newer way it
  // would need 7 + 0x0300 bytes.
  const Bytes older = {32, 0x05, 0x00, 0x80, 0x03, 0x00, 0x01, 0x02, 0x03};
  // Completeness outranks the firmware version, as the second row shows with 47. The version
  // decides only when both readings are complete: 05 00 80 00 00 00 is an empty chunk with index
  // 0x8000 under the 6-byte header and index 0x0080 under the 7-byte one. The flags are 5 either
  // way, so header_len tells the choice apart.
  const std::vector<Case> cases = {
      {"newer firmware, only the newer reading complete", newer, 47, 7, 0x0305},
      {"only the older reading complete", older, 47, 6, 0x05},
      {"older firmware prefers older when both complete", {32, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00}, 30, 6,
       0x05},
      {"newer firmware prefers newer when both complete", {32, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00}, 47, 7,
       0x05},
      {"six bytes: older, complete when empty", {32, 0x05, 0x00, 0x80, 0x00, 0x00}, 47, 6, 0x05},
      {"six bytes: older, waiting for its payload", {32, 0x05, 0x00, 0x80, 0x04, 0x00}, 47, std::nullopt, 0},
      {"five bytes: wait", {32, 0x05, 0x00, 0x80, 0x00}, 47, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto chunk = read_fill_chunk(c.stream, c.fw_major);
    ASSERT_EQ(chunk.has_value(), c.header.has_value());
    if (!chunk) continue;
    EXPECT_EQ(chunk->header_len, *c.header);
    EXPECT_EQ(chunk->flags, c.flags);
  }
}

}  // namespace
}  // namespace ostrelws
