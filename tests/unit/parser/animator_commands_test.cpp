/*
 * Feeds hand-built animator commands to a StreamParser and checks what they leave in the scene's
 * animator list and in the log. Builder functions make the bytes, feed() frames and runs them, and
 * the tests then read scene.animators. Setting and resetting come first, then range updates, then
 * the anomaly report. Table tests build a new scene and parser per row, so ids can be reused; the
 * others share the fixture's pair. Tests that look at the log attach a LogCapture before the feed
 * they examine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "log_capture.h"
#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "base/debug_log.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using namespace phone;

constexpr uint16_t OBJ = 5;
// Animator type numbers. The tables below expect a step count for SPRITE and MAT_RZ, and none for
// X and SCALE_FONT.
constexpr int X = 1, SCALE_FONT = 13, SPRITE = 14, MAT_RZ = 24;

// The scene must stay declared before the parser, which is constructed from it: members are
// initialized in this order and destroyed in the reverse one.
struct AnimatorCommands : ::testing::Test {
  std::vector<uint16_t> ids() const {
    std::vector<uint16_t> out;
    for (const auto& [id, a] : scene.animators) out.push_back(id);
    return out;
  }

  test::TestScene scene;
  StreamParser parser{scene};
};

// One row: the bytes of the command, their expected count, and the fields the animator must hold
// afterwards. An empty steps_left means the motion is not counted.
struct SetAnimatorCase {
  const char* name;
  Bytes command;
  size_t length;
  int type;
  int flags;
  int skip;
  double delta, limit, ddelta;
  std::optional<int> steps_left;
};

TEST_F(AnimatorCommands, SetAnimatorLayouts) {
  // A command without payload is 7 bytes. Small values make it 12 and floats 16; acceleration adds
  // 2 bytes to the first and 4 to the second. Bit 0x08 selects small values, 0x10 floats and 0x20
  // acceleration, and the stored flags lose these three: 0x0A is kept as 0x02. With 0x38 all three
  // are set, and the length of 14 is that of the small layout.
  const SetAnimatorCase cases[] = {
      {"small with repeat", set_animator(OBJ, 1, X, 0x0A, 3, 1.5, -2.25), 12, X, 0x02, 3, 1.5, -2.25, 0, {}},
      {"small wins over full, with acceleration", set_animator(OBJ, 1, X, 0x38, 0, 2, 100, -0.5), 14, X, 0, 0, 2,
       100, -0.5, {}},
      {"acceleration alone carries no payload", set_animator(OBJ, 1, X, 0x20), 7, X, 0, 0, 0, 0, 0, {}},
      {"no payload", set_animator(OBJ, 1, SPRITE, ANIM_FLAG_REPEAT), 7, SPRITE, ANIM_FLAG_REPEAT, 0, 0, 0, 0, {}},
      {"full floats", set_animator(OBJ, 1, X, 0x15, 9, 0.1f, 1e6f), 16, X, 0x05, 9, 0.1f, 1e6f, 0, {}},
      {"full with acceleration", set_animator(OBJ, 1, X, 0x30, 0, 1, 7, 0.25f), 20, X, 0, 0, 1, 7, 0.25f, {}},
      {"bits 6 and 7 are kept", set_animator(OBJ, 1, X, 0xC8, 0, 1, 1), 12, X, 0xC0, 0, 1, 1, 0, {}},
      {"sprite counts the integer part of its limit", set_animator(OBJ, 1, SPRITE, ANIM_FLAG_FULL, 0, 1, 5.7f), 16,
       SPRITE, 0, 0, 1, 5.7f, 0, 5},
      {"scalar types are not counted", set_animator(OBJ, 1, SCALE_FONT, ANIM_FLAG_FULL, 0, 1, 5.7f), 16, SCALE_FONT,
       0, 0, 1, 5.7f, 0, {}},
      {"counted matrix", set_animator(OBJ, 1, MAT_RZ, ANIM_FLAG_SMALL, 0, 9, 10), 12, MAT_RZ, 0, 0, 9, 10, 0, 10},
      {"a limit of 0 is not counted", set_animator(OBJ, 1, MAT_RZ, ANIM_FLAG_SMALL, 0, 9, 0), 12, MAT_RZ, 0, 0, 9,
       0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks the builder before the parser; with a wrong length here, the results below would say
    // nothing about framing.
    ASSERT_EQ(c.command.size(), c.length);
    test::TestScene s;
    StreamParser p{s};
    // A second animator right behind shows that the first was framed at its exact length.
    p.feed(concat({c.command, set_animator_small(OBJ, 2, X, 0, 0, 1, 1)}));
    // A first command framed too long would swallow bytes of the second and leave it incomplete in
    // the buffer.
    EXPECT_TRUE(p.buf.empty());
    ASSERT_EQ(s.animators.size(), 2u);
    const Animator& a = *s.animators.find(1);
    EXPECT_EQ(a.object_id, OBJ);
    EXPECT_EQ(a.animator_id, 1);
    EXPECT_EQ(a.animator_type, c.type);
    EXPECT_EQ(a.flags, c.flags);
    EXPECT_EQ(a.skip, c.skip);
    // Exact comparison holds because the table has 0.1f widened to double, the value a 4-byte
    // float gives back. A plain 0.1 in the row would not match.
    EXPECT_EQ(a.delta, c.delta);
    EXPECT_EQ(a.limit, c.limit);
    EXPECT_EQ(a.ddelta, c.ddelta);
    // For counted types this is the whole part of the limit, whatever delta is: limit 5.7 gives 5,
    // and limit 10 with delta 9 gives 10.
    EXPECT_EQ(a.steps_left, c.steps_left);
    // Both commands came in this parser's first feed, so the index is 1.
    EXPECT_EQ(a.packet_index, 1);
    EXPECT_GT(a.created_at, 0.0);
  }
}

TEST_F(AnimatorCommands, IncompleteSetAnimatorWaits) {
  // The layout with floats and acceleration, 20 bytes long. The first feed brings 19 of them,
  // which must change nothing in the scene.
  const Bytes command = set_animator(OBJ, 1, X, ANIM_FLAG_FULL | ANIM_FLAG_QUAD, 0, 1, 2, 3);
  parser.feed(Bytes(command.begin(), command.end() - 1));
  EXPECT_TRUE(scene.animators.empty());
  parser.feed(Bytes(command.end() - 1, command.end()));
  ASSERT_NE(scene.animators.find(1), nullptr);
  EXPECT_EQ(scene.animators.find(1)->ddelta, 3);
  // The animator belongs to the feed that completed its command, not to the one that began it.
  EXPECT_EQ(scene.animators.find(1)->packet_index, 2);
}

TEST_F(AnimatorCommands, ResetForms) {
  // Object 0xFFFF with type 0 is a reset: the animator id names the one to remove, and 0xFFFF
  // there removes them all. With a type other than 0 the same object id sets an animator, so the
  // last row replaces animator 7 and the list of ids stays the same.
  const struct {
    const char* name;
    Bytes command;
    std::vector<uint16_t> left;
  } cases[] = {
      {"all animators", set_animator(0xFFFF, 0xFFFF, 0, 0), {}},
      {"one animator", set_animator(0xFFFF, 7, 0, 0), {3, 9}},
      {"a missing one", set_animator(0xFFFF, 8, 0, 0), {3, 7, 9}},
      {"type 1 for all objects makes an animator", set_animator(0xFFFF, 7, X, 0), {3, 7, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene s;
    StreamParser p{s};
    for (uint16_t id : {3, 7, 9}) p.feed(set_animator_small(OBJ, id, X, 0, 0, 1, 10));
    p.feed(c.command);
    // Collected here because ids() reads the fixture's scene, not the one made for this row.
    std::vector<uint16_t> left;
    for (const auto& [id, a] : s.animators) left.push_back(id);
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(AnimatorCommands, AnimatorForAllObjectsIsDroppedAtTheNextFrame) {
  parser.feed(set_animator(0xFFFF, 7, X, 0));
  // The parser stores the animator as it came; it is apply_animators() that removes it.
  EXPECT_EQ(scene.animators.find(7)->object_id, 0xFFFF);
  scene.apply_animators();
  EXPECT_TRUE(scene.animators.empty());
}

TEST_F(AnimatorCommands, ResetIsLoggedWithTheCommandTopic) {
  test::LogCapture log(scene.log);
  scene.log.switches.LOG_CMDS = true;
  // No animator 7 exists in this scene, so the line is written even when the reset finds nothing
  // to remove.
  parser.feed(set_animator(0xFFFF, 7, 0, 0));
  const auto lines = log.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DRAW: RESET_ANIMATOR animator_id=7"), lines.end());
}

TEST_F(AnimatorCommands, ReplacementKeepsItsPlaceAndStartsFresh) {
  for (uint16_t id : {3, 7, 9}) parser.feed(set_animator_small(OBJ, id, X, 0, 0, 1, 10));
  Animator& old = *scene.animators.find(7);
  // Values that a running animator could have reached. They differ from the starting values, so
  // anything carried over into the replacement would show below.
  old.base_value = 40;
  old.direction = -1;
  old.tick_counter = 12;
  parser.feed(set_animator_small(OBJ + 1, 7, SPRITE, 0, 0, 1, 3));
  EXPECT_EQ(ids(), (std::vector<uint16_t>{3, 7, 9}));
  // Looked up again, since the replacement need not live where the old reference points.
  const Animator& fresh = *scene.animators.find(7);
  EXPECT_EQ(fresh.object_id, OBJ + 1);
  EXPECT_EQ(fresh.base_value, std::nullopt);
  EXPECT_EQ(fresh.direction, 1);
  EXPECT_EQ(fresh.tick_counter, 0);
  EXPECT_EQ(fresh.steps_left, 3);
}

TEST_F(AnimatorCommands, AnimatorsAreCountedPerCompressedBlock) {
  Deflater deflater;
  parser.feed(zlib_block(0, true,
                         deflater.compress(concat({set_animator_small(OBJ, 1, X, 0, 0, 1, 10),
                                                   set_animator_small(OBJ, 2, X, 0, 0, 1, 10),
                                                   set_animator(0xFFFF, 1, 0, 0)}))));
  // Two animators were set and one was reset in this block; the reset does not count, nor does it
  // lower the number.
  EXPECT_EQ(parser._zlib_block_animator_count, 2);
  parser.feed(zlib_block(1, false, deflater.compress(set_animator_small(OBJ, 3, X, 0, 0, 1, 10))));
  // The count starts again with the second block, otherwise it would be 3.
  EXPECT_EQ(parser._zlib_block_animator_count, 1);
}

struct UpdateCase {
  const char* name;
  Bytes command;
  size_t length;
  int flags, skip;
  double delta, limit, ddelta;
};

TEST_F(AnimatorCommands, UpdateAnimatorsLayouts) {
  // With the same payload, this command is one byte shorter than the one that sets an animator:
  // 11, 13, 15 and 19 bytes against 12, 14, 16 and 20. The defaults differ too: with neither the
  // small nor the full bit, the values are read as floats here, whereas setting an animator then
  // reads no payload.
  const UpdateCase cases[] = {
      {"small", update_animators(10, 12, ANIM_FLAG_SMALL | ANIM_FLAG_REPEAT, 2, -1.5, 40), 11, ANIM_FLAG_REPEAT, 2,
       -1.5, 40, 0},
      {"small with acceleration", update_animators(10, 12, 0x28, 0, 1, 40, 0.5), 13, 0, 0, 1, 40, 0.5},
      {"neither small nor full reads floats", update_animators(10, 12, ANIM_FLAG_REPEAT_BACK, 1, 0.3f, 9.5f), 15,
       ANIM_FLAG_REPEAT_BACK, 1, 0.3f, 9.5f, 0},
      {"full with acceleration", update_animators(10, 12, 0x30, 0, 1, 2, 0.75f), 19, 0, 0, 1, 2, 0.75f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.command.size(), c.length);
    test::TestScene s;
    StreamParser p{s};
    // Sent in a feed of its own, so that the packet index of 2 checked below can come only from
    // the update.
    p.feed(set_animator_small(OBJ, 11, X, 0, 0, 5, 5));
    p.feed(concat({c.command, set_animator_small(OBJ, 20, X, 0, 0, 1, 1)}));
    EXPECT_TRUE(p.buf.empty());
    EXPECT_EQ(s.animators.size(), 2u);  // ids 10 and 12 are not created
    const Animator& a = *s.animators.find(11);
    EXPECT_EQ(a.flags, c.flags);
    EXPECT_EQ(a.skip, c.skip);
    EXPECT_EQ(a.delta, c.delta);
    EXPECT_EQ(a.limit, c.limit);
    EXPECT_EQ(a.ddelta, c.ddelta);
    EXPECT_EQ(a.packet_index, 2);
  }
}

TEST_F(AnimatorCommands, UpdateRestartsTheMotionButKeepsObjectTypeAndSpriteMemory) {
  parser.feed(set_animator_small(OBJ, 4, SPRITE, 0, 0, 1, 8));
  // This reference is used again after the update, so the test also relies on the animator being
  // changed in place.
  Animator& a = *scene.animators.find(4);
  a.ccount = 3;
  a.tick_counter = 17;
  a.direction = -1;
  a.base_value = 2;
  a.steps_left = 0;
  a._sprite_base = std::array<int, 4>{1, 2, 3, 4};
  a._sprite_frame = 6;
  // The range 0 to 0xFFFF covers any 16-bit id. The limit of 6.5 gives the sprite 6 new steps,
  // although its old count had run down to 0.
  parser.feed(update_animators(0, 0xFFFF, ANIM_FLAG_SMALL, 0, 2, 6.5));
  EXPECT_EQ(a.object_id, OBJ);
  EXPECT_EQ(a.animator_type, SPRITE);
  EXPECT_EQ(a.ccount, 0);
  EXPECT_EQ(a.tick_counter, 0);
  EXPECT_EQ(a.direction, 1);
  EXPECT_EQ(a.base_value, std::nullopt);
  EXPECT_EQ(a.steps_left, 6);
  EXPECT_EQ(a._sprite_base, (std::array<int, 4>{1, 2, 3, 4}));
  EXPECT_EQ(a._sprite_frame, 6);
}

TEST_F(AnimatorCommands, UpdateRangesAreInclusiveAndOrdered) {
  const struct {
    const char* name;
    uint16_t first, last;
    std::vector<double> deltas;  // of animators 10, 11, 12
  } cases[] = {
      {"inclusive ends", 10, 11, {9, 9, 1}},
      {"one id", 12, 12, {1, 1, 9}},
      {"first above last changes nothing", 12, 10, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene s;
    StreamParser p{s};
    for (uint16_t id : {10, 11, 12}) p.feed(set_animator_small(OBJ, id, X, 0, 0, 1, 50));
    // Animators start with delta 1 and the update brings 9, so a 9 in the result marks an animator
    // that was reached.
    p.feed(update_animators(c.first, c.last, ANIM_FLAG_SMALL, 0, 9, 50));
    std::vector<double> deltas;
    for (const auto& [id, a] : s.animators) deltas.push_back(a.delta);
    EXPECT_EQ(deltas, c.deltas);
  }
}

TEST_F(AnimatorCommands, UpdateIsLoggedWithTheCommandTopic) {
  parser.feed(set_animator_small(OBJ, 11, X, 0, 0, 5, 5));
  // Attached after the animator was set, so the update's line is the one line captured.
  test::LogCapture log(scene.log);
  scene.log.switches.LOG_CMDS = true;
  parser.feed(update_animators(10, 12, ANIM_FLAG_SMALL, 0, 1, 2));
  ASSERT_EQ(log.lines().size(), 1u);
  // The number counts animators that exist in the range: 10 to 12 spans three ids, but just 11 is
  // there.
  EXPECT_TRUE(log.lines()[0].starts_with("⚡⚡⚡ UPDATE_ANIMATORS range=10..12 updated=1")) << log.lines()[0];
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

TEST_F(AnimatorCommands, AnomalyReportNamesRedundantAndDuplicateAnimators) {
  test::LogCapture log(scene.log);
  scene.log.switches.LOG_ANIMATION_ISSUE = true;
  // The second animator 3 repeats the first exactly, which makes it redundant. Animator 4 has
  // another delta but the same object and type as 3. All three arrive in one feed, hence "packet
  // 1" in the report.
  parser.feed(concat({set_animator_small(OBJ, 3, X, 0, 0, 1, 10), set_animator_small(OBJ, 3, X, 0, 0, 1, 10),
                      set_animator_small(OBJ, 4, X, 0, 0, 2, 10)}));
  const auto l = log.lines();
  const std::string redundant = "⚠️ REDUNDANT ANIMATOR: Animator 3 parameters identical to current state.";
  EXPECT_NE(std::find(l.begin(), l.end(), redundant), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "⚠️ DUPLICATE ANIMATOR: Object 5 already has type X (ID:3)"), l.end());
  EXPECT_TRUE(has_line_starting(l, "--- SCENE ANOMALIES: REDUNDANT obj=5 (packet 1) ---"));
  EXPECT_TRUE(parser._packet_anomalies.empty());  // per-chunk material is cleared after the report
  EXPECT_TRUE(parser._current_packet_animators.empty());
}

TEST_F(AnimatorCommands, AnomalyReportFindsTwinsCreatedApart) {
  test::LogCapture log(scene.log);
  scene.log.switches.LOG_ANIMATION_ISSUE = true;
  parser.feed(set_animator_small(OBJ, 1, X, 0, 0, 2, 100));
  // Moves the creation time back by half a second, so the twins lie apart in time without the test
  // having to sleep.
  scene.animators.find(1)->created_at -= 0.5;
  // Drops whatever the first feed logged, so a matching line must come from the second.
  log.clear();
  parser.feed(set_animator_small(OBJ + 1, 2, X, 0, 0, 2, 100));
  EXPECT_TRUE(has_line_starting(log.lines(), "⚠️ TIME DESYNC: 2 animators of type X delta=2.0")) << log.lines().size();
}

TEST_F(AnimatorCommands, NoAnomalyMaterialWhileTheReportIsOff) {
  test::LogCapture log(scene.log);
  // The same redundant pair that is reported above, but with no log switch set by this test.
  parser.feed(concat({set_animator_small(OBJ, 3, X, 0, 0, 1, 10), set_animator_small(OBJ, 3, X, 0, 0, 1, 10)}));
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace ostrelws
