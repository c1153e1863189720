/*
 * Exercises StreamParser as a reader of a byte stream: how it puts commands together from
 * arbitrary chunks, what it logs, when it acknowledges and how it gets past bytes it does not
 * know. The split tests feed one fixed session under different cuts and compare everything
 * observable with the result of a single feed. The other tests look directly at replies, pending
 * bytes, debug counters and time stamps. Live feeding and replay are tested apart, because they
 * differ in acknowledgement and logging.
 */
#include "parser/stream_parser.h"

#include <gtest/gtest.h>

#include "temp_cwd.h"
#include "phone_commands.h"
#include "protocol/packets.h"
#include "protocol/vocabulary.h"
#include "recording_sink.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using namespace phone;

// Everything a feed produces that a reader can observe.
struct Outcome {
  std::vector<Bytes> packets;
  std::vector<std::pair<Bytes, bool>> logged;  // command bytes, inside a compressed block
  std::string tree;
  size_t animators = 0;
  int64_t pending = 0;

  // The defaulted comparison covers every member, so a field added here takes part in the split
  // tests without further work.
  bool operator==(const Outcome&) const = default;
};

// The cuts must be ascending and lie within the stream, because each step feeds from the last cut
// to the next. The rest follows in a final feed, so an empty list means one single feed.
Outcome run(const Bytes& stream, const std::vector<size_t>& cuts) {
  // Declared first and therefore destroyed last, after the scene and the parser that work inside
  // it.
  const test::TempCwd cwd;  // the session's upload writes a cache file
  test::TestScene scene;
  RecordingSink sink;
  StreamParser parser(scene, &sink);
  size_t from = 0;
  Outcome out;
  auto take = [&](size_t to) {
    parser.feed(ByteView(stream).subspan(from, to - from));
    from = to;
    // Replies are collected after each feed, which keeps their order across the whole stream.
    // std::get throws if a reply holds anything other than Bytes.
    for (auto& r : parser.replies) out.packets.push_back(std::get<Bytes>(r));
    parser.replies.clear();
  };
  for (size_t cut : cuts) take(cut);
  take(stream.size());
  for (auto& l : sink.logged) out.logged.emplace_back(l.bytes, l.is_zlib);
  out.tree = scene.get_ascii_tree();
  out.animators = scene.animators.size();
  out.pending = scene._dbg.pending_buf_len;
  return out;
}

// A drawing session as the phone SDK sends it: plain commands, a fill-packet upload, and
// compressed blocks whose text command continues into the next block.
Bytes session_stream() {
  Deflater deflater;
  const Bytes inner = concat({add_object(OBJ_TYPE_TEXT, 7, 0), set_xy(7, 10.5, -3), set_color(7, 0xFF12AB34),
                              set_text(7, 0, 1.0, 1, "héllo"),
                              set_animator_small(7, 1, 1, ANIM_FLAG_REPEAT, 0, 1.5, 100)});
  const Bytes first = Bytes(inner.begin(), inner.begin() + 24);
  const Bytes second = Bytes(inner.begin() + 24, inner.end());
  // Both halves go through the same Deflater in stream order. In these tests the true flag of
  // zlib_block goes with the first output of a new Deflater, so the second block below is sent
  // with false.
  const Bytes compressed1 = deflater.compress(first);
  const Bytes compressed2 = deflater.compress(second);
  return concat({
      add_object(OBJ_TYPE_RECT_FILLED, 5, 0),
      set_rect(5, 100, 40, 4, 0),
      set_points_8(5, {{16, 1}, {2, 3}}),
      fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, 0, false, Bytes{0x89, 'P', 'N', 'G'}, true),
      fill_chunk(OUT_OPCODE_UPLOAD_CACHE, 0x0305, 1, true, Bytes{1, 2, 3, 4, 5, 6}, true),
      zlib_block(0, true, compressed1),
      Bytes{0x00, 0xF0},  // noise between commands
      zlib_block(1, false, compressed2),
      remove_object(5),
  });
}

TEST(StreamParser, EveryTwoWaySplitGivesTheSameOutcome) {
  const Bytes stream = session_stream();
  const Outcome whole = run(stream, {});
  ASSERT_EQ(whole.packets.size(), 3u);  // the upload's and the two blocks' acknowledgements
  // Eight commands in the outer stream, counting both upload chunks and both compressed blocks,
  // plus the five inside the blocks. The two noise bytes are not logged.
  EXPECT_EQ(whole.logged.size(), 13u);
  EXPECT_EQ(whole.pending, 0);
  // A cut at 0 or at the very end would leave one part empty, so the loop covers just the
  // positions between them.
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(run(stream, {cut}), whole);
  }
}

TEST(StreamParser, OneByteChunksGiveTheSameOutcome) {
  const Bytes stream = session_stream();
  std::vector<size_t> cuts;
  for (size_t i = 1; i < stream.size(); ++i) cuts.push_back(i);
  EXPECT_EQ(run(stream, cuts), run(stream, {}));
}

TEST(StreamParser, CommandSplitOverThreeChunksIsLoggedOnceWhenComplete) {
  test::TestScene scene;
  RecordingSink sink;
  StreamParser parser(scene, &sink);
  const Bytes cmd = set_xy(3, 2.5, -1);
  // The seven bytes of the command arrive as 2, 3 and 2.
  parser.feed(ByteView(cmd).first(2));
  const double first_arrival = scene.last_cmd_time;
  EXPECT_EQ(scene._dbg.pending_buf_len, 2);
  parser.feed(ByteView(cmd).subspan(2, 3));
  EXPECT_TRUE(sink.logged.empty());
  parser.feed(ByteView(cmd).subspan(5));
  ASSERT_EQ(sink.logged.size(), 1u);
  EXPECT_EQ(sink.logged[0].bytes, cmd);
  // The logged time is that of the first chunk, not of the one that completed the command.
  EXPECT_EQ(sink.logged[0].decode_ts, first_arrival);
  EXPECT_EQ(sink.logged[0].pkt_id, 3);
  EXPECT_FALSE(sink.logged[0].is_zlib);
  EXPECT_EQ(scene._dbg.pending_buf_len, 0);
  EXPECT_EQ(parser._current_anchor_ts, 0.0);
}

TEST(StreamParser, ResynchronisesOnTheNextKnownOpcode) {
  test::TestScene scene;
  RecordingSink sink;
  StreamParser parser(scene, &sink);
  parser.feed(concat({Bytes{0x00, 0x00}, set_xy(3, 1, 1)}));
  ASSERT_EQ(sink.logged.size(), 1u);
  EXPECT_EQ(sink.logged[0].opcode, OUT_OPCODE_SET_OBJECT_XY);
  // One look at the unknown byte, one skip of two, then the command.
  EXPECT_EQ(scene._dbg.ops_processed, 2);
  EXPECT_EQ(scene._dbg.last_op, OUT_OPCODE_SET_OBJECT_XY);
}

TEST(StreamParser, UnknownBytesWithoutAnyOpcodeAreDroppedOneAtATime) {
  test::TestScene scene;
  RecordingSink sink;
  StreamParser parser(scene, &sink);
  Bytes noise(200);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(0x80 + (i % 100));
  parser.feed(noise);
  EXPECT_TRUE(sink.logged.empty());
  EXPECT_TRUE(parser.replies.empty());
  // With no known opcode ahead, each dropped byte counts as an operation of its own. In the test
  // above, two zeros in front of a command counted as one.
  EXPECT_EQ(scene._dbg.ops_processed, 200);
  EXPECT_EQ(scene._dbg.pending_buf_len, 0);
  // The history keeps just the latest 30 entries. The last byte fed has i = 199, so it is 0x80 +
  // 99, or 0xE3.
  ASSERT_EQ(scene._dbg.op_hist.size(), 30u);
  EXPECT_EQ(scene._dbg.op_hist.back(), 0x80 + 99);
}

TEST(StreamParser, AcknowledgementLayoutFollowsTheReportedFirmware) {
  struct Case {
    int fw_major;
    Bytes ack;
  };
  // Major version 45 gets five bytes; 46 gets the same five followed by two zero bytes.
  const std::vector<Case> cases = {
      {45, {0x02, 0x22, 0x00, 0x03, 0x00}},
      {46, {0x02, 0x22, 0x00, 0x03, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    test::TestScene scene;
    scene.device.report_fw_version[0] = c.fw_major;
    StreamParser parser(scene);
    EXPECT_EQ(parser._ack(OUT_OPCODE_ZLIB, ERROR_OK, 3), c.ack);
  }
}

TEST(StreamParser, PlaybackModeLogsNothing) {
  test::TestScene scene;
  scene.playback_mode = true;
  RecordingSink sink;
  StreamParser parser(scene, &sink);
  Deflater deflater;
  parser.feed(concat({set_xy(1, 0, 0), zlib_block(0, true, deflater.compress(set_xy(1, 2, 2)))}));
  EXPECT_TRUE(sink.logged.empty());
  // The one reply belongs to the compressed block, so playback mode silences the log but not the
  // acknowledgement.
  EXPECT_EQ(parser.replies.size(), 1u);
}

TEST(StreamParser, ReplayDropsTrailingPartsAndSendsNoAcknowledgement) {
  test::TestScene scene;
  RecordingSink sink;
  StreamParser parser(scene, &sink);
  Deflater deflater;
  const Bytes block = zlib_block(4, true, deflater.compress(set_xy(1, 2, 2)));
  EXPECT_TRUE(parser.replay_command(block));
  EXPECT_TRUE(parser.replies.empty());
  EXPECT_TRUE(sink.logged.size() == 1 && sink.logged[0].is_zlib);  // inner commands are logged

  // An incomplete command at the end of a replay is dropped, not kept for the next one.
  sink.logged.clear();
  // The second set_xy stops after two bytes. The replay still reports success, and those two bytes
  // must not become the start of the next command.
  EXPECT_TRUE(parser.replay_feed(concat({set_xy(1, 0, 0), Bytes{OUT_OPCODE_SET_OBJECT_XY, 1}})));
  EXPECT_TRUE(parser.replay_command(set_xy(2, 0, 0)));
  EXPECT_TRUE(parser.buf.empty());
  // Plain replayed commands leave no log entry, unlike the ones inside a compressed block above.
  EXPECT_TRUE(sink.logged.empty());
}

TEST(StreamParser, ReplayCommandTakesHexText) {
  test::TestScene scene;
  StreamParser parser(scene);
  // Hex text may be lower case without spaces or upper case with spaces between the bytes.
  EXPECT_TRUE(parser.replay_command(std::string_view("1307000800f8ff")));
  EXPECT_TRUE(parser.replay_feed(std::string_view("13 07 00 08 00 F8 FF")));
  // An odd number of digits or a character that is not hex makes the call return false.
  EXPECT_FALSE(parser.replay_command(std::string_view("13070")));
  EXPECT_FALSE(parser.replay_command(std::string_view("zz")));
}

TEST(StreamParser, StampsWithTheClockItIsHanded) {
  test::TestScene scene;
  SetClock clock(1000.0);  // what the commands stamp follows it, not the system's time
  StreamParser parser(scene, nullptr, clock);
  parser.feed(concat({add_object(OBJ_TYPE_RECT_FILLED, 5, DRAW_OBJ_ID_INVALID), set_animator_small(5, 7, 1, 0, 0, 1, 10)}));
  EXPECT_DOUBLE_EQ(scene.last_cmd_time, 1000.0);
  const Animator* animator = scene.animators.find(7);
  ASSERT_NE(animator, nullptr);
  EXPECT_DOUBLE_EQ(animator->created_at, 1000.0);
  // Moving the clock between feeds shows that the time is read anew for each feed and not just
  // once at construction.
  clock.set(1002.5);
  parser.feed(set_xy(5, 1, 2));
  EXPECT_DOUBLE_EQ(scene.last_cmd_time, 1002.5);
}

}  // namespace
}  // namespace ostrelws
