/*
 * Packs commands into compressed blocks, feeds them to the parser and checks the acknowledgements
 * as well as the commands reported to a RecordingSink. One Deflater is one compression stream:
 * using it again continues the stream, and a new one starts another. The boolean given to
 * zlib_block is the reset bit. The parser carries its inflate stream and any half-received command
 * from one block to the next, so the order of the feeds matters.
 */
#include <gtest/gtest.h>

#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "recording_sink.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using namespace phone;

// Spells out the 7-byte status packet by hand. The block's index sits in the low byte of the misc
// field and the other three bytes stay 0.
Bytes ack(int index, int error) {
  return Bytes{IN_OPCODE_STATUS_ACK, OUT_OPCODE_ZLIB, static_cast<uint8_t>(error), static_cast<uint8_t>(index),
               0, 0, 0};
}

// Empties the reply queue into plain packets. std::get throws if an event is among them, so these
// tests also fail on an unexpected event.
std::vector<Bytes> take_packets(StreamParser& parser) {
  std::vector<Bytes> packets;
  for (auto& r : parser.replies) packets.push_back(std::get<Bytes>(r));
  parser.replies.clear();
  return packets;
}

struct ZlibFixture : ::testing::Test {
  test::TestScene scene;
  RecordingSink sink;
  StreamParser parser{scene, &sink};
};

TEST_F(ZlibFixture, InflatedCommandsAreLoggedInsideTheBlockAndAcknowledged) {
  Deflater deflater;
  const Bytes inner = concat({add_object(OBJ_TYPE_RECT, 1, 0), set_xy(1, 1, 2)});
  const Bytes block = zlib_block(9, true, deflater.compress(inner));
  parser.feed(block);
  EXPECT_EQ(take_packets(parser), std::vector<Bytes>{ack(9, ERROR_OK)});
  // One container and two inner commands make three entries; is_zlib tells the inner ones from the
  // outer.
  ASSERT_EQ(sink.logged.size(), 3u);
  EXPECT_EQ(sink.logged[0].bytes, block);  // the container first, as received
  EXPECT_FALSE(sink.logged[0].is_zlib);
  EXPECT_EQ(sink.logged[1].bytes, add_object(OBJ_TYPE_RECT, 1, 0));
  EXPECT_TRUE(sink.logged[1].is_zlib);
  EXPECT_TRUE(sink.logged[2].is_zlib);
  EXPECT_FALSE(parser.inside_zlib());
}

TEST_F(ZlibFixture, CommandEndingMidBlockCompletesWithTheNextBlock) {
  Deflater deflater;
  const Bytes text = set_text(4, 1, 2.0, 0, "split across blocks");
  // The cut after nine bytes falls inside the text command, so the first block inflates cleanly
  // but leaves a command that cannot run yet. Both blocks are still acknowledged as good.
  const Bytes head(text.begin(), text.begin() + 9);
  const Bytes tail(text.begin() + 9, text.end());
  parser.feed(zlib_block(0, true, deflater.compress(head)));
  EXPECT_EQ(sink.logged.size(), 1u);  // only the container so far
  parser.feed(zlib_block(1, false, deflater.compress(tail)));
  ASSERT_EQ(sink.logged.size(), 3u);
  // Entry 0 is the first container and entry 1 the second. The joined command comes after the
  // block that completed it.
  EXPECT_EQ(sink.logged[2].bytes, text);
  EXPECT_TRUE(parser.draw_stream_buf.empty());
  EXPECT_EQ(take_packets(parser), (std::vector<Bytes>{ack(0, ERROR_OK), ack(1, ERROR_OK)}));
}

TEST_F(ZlibFixture, ResetBlockRemovesAnimatorsBeforeItsCommandsRun) {
  Deflater first;
  parser.feed(zlib_block(0, true, first.compress(set_animator_small(1, 1, 1, 0, 0, 1, 10))));
  // This animator is put in by hand and no command refers to it, so only the reset bit of the next
  // block can remove it.
  scene.animators.insert_or_assign(uint16_t{77}, Animator{});
  Deflater second;
  parser.feed(zlib_block(1, true, second.compress(set_xy(1, 0, 0))));
  EXPECT_EQ(scene.animators.find(77), nullptr);
  EXPECT_EQ(scene.animators.size(), 0u);
}

TEST_F(ZlibFixture, CorruptBlockNeedsAFreshStream) {
  Deflater deflater;
  parser.feed(zlib_block(0, true, deflater.compress(set_xy(1, 0, 0))));
  const Bytes garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  parser.feed(zlib_block(1, false, garbage));
  // The compressor goes on, but the glasses dropped their stream: a continuation fails...
  parser.feed(zlib_block(2, false, deflater.compress(set_xy(1, 1, 1))));
  // ...while a new stream without the reset bit is accepted, as the first block of a stream.
  Deflater fresh;
  parser.feed(zlib_block(3, false, fresh.compress(set_xy(1, 2, 2))));
  EXPECT_EQ(take_packets(parser), (std::vector<Bytes>{ack(0, ERROR_OK), ack(1, ERROR_DECODE_ERROR),
                                                       ack(2, ERROR_DECODE_ERROR), ack(3, ERROR_OK)}));
  // Four containers are logged, bad ones included, plus the inner commands of blocks 0 and 3.
  EXPECT_EQ(sink.logged.size(), 4u + 2u);
}

TEST_F(ZlibFixture, NestedBlocksAnswerInnermostFirstAndDepthIsBounded) {
  // Each level is a new stream (reset bit) holding the next level's block.
  Bytes level = set_xy(1, 3, 3);
  // One level more than allowed. The loop wraps from the inside out, so the innermost block
  // carries the highest index and index 0 is the one fed.
  const int depth = StreamParser::ZLIB_MAX_NESTING + 1;
  for (int i = depth - 1; i >= 0; --i) {
    Deflater d;
    level = zlib_block(static_cast<uint8_t>(i), true, d.compress(level));
  }
  parser.feed(level);
  std::vector<Bytes> expected;
  expected.push_back(ack(depth - 1, ERROR_DECODE_ERROR));  // too deep: refused
  // The refusal stays local: every enclosing block still reports success, each after the block it
  // contains.
  for (int i = depth - 2; i >= 0; --i) expected.push_back(ack(i, ERROR_OK));
  EXPECT_EQ(take_packets(parser), expected);
}

}  // namespace
}  // namespace ostrelws
