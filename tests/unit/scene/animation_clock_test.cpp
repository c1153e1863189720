/*
 * Checks how the scene turns elapsed time into animation frames of 15 ms. Each advance_to_time
 * call adds the time since the last one to an accumulator, runs the whole frames it holds and
 * keeps the rest. The last two tests skip the clock and run single frames with apply_animators.
 */
#include <gtest/gtest.h>

#include <limits>

#include "animation_test_util.h"

namespace ostrelws {
namespace {

constexpr double T0 = 1000.0;

// An X animator that moves on every frame, so every frame reports a change.
struct Clocked : test::AnimatedObject {
  Clocked() {
    // With a delta of 1 and no finite limit, x counts the frames that ran.
    animate({.animator_id = 1, .animator_type = 1, .delta = 1, .limit = std::numeric_limits<double>::infinity()});
  }
};

TEST(AnimationClock, FirstAdvanceOnlyStartsTheClock) {
  Clocked t;
  // There is no earlier time to measure from, so T0 itself must not count as elapsed.
  EXPECT_FALSE(t.scene.advance_to_time(T0));
  EXPECT_EQ(t.scene.virt_time, T0);
  EXPECT_EQ(t.scene.frame_count, 0);
}

TEST(AnimationClock, ElapsedTimeBecomesWholeFramesAndTheRestCarries) {
  Clocked t;
  t.scene.advance_to_time(T0);
  // 50 ms hold three frames and leave 5 ms. Another 9 ms make 14, too few; at 61 ms the total is
  // 16 and the fourth frame runs.
  EXPECT_TRUE(t.scene.advance_to_time(T0 + 0.05));
  EXPECT_EQ(t.scene.frame_count, 3);
  EXPECT_NEAR(t.scene.anim_accumulator, 0.005, 1e-9);
  EXPECT_FALSE(t.scene.advance_to_time(T0 + 0.059));  // 14 ms owed: no frame yet
  EXPECT_TRUE(t.scene.advance_to_time(T0 + 0.061));
  EXPECT_EQ(t.scene.frame_count, 4);
  EXPECT_EQ(t.obj.x, 4);
}

TEST(AnimationClock, CatchUpIsCappedAndTheBacklogDropped) {
  Clocked t;
  t.scene.advance_to_time(T0);
  // Ten seconds would be 666 frames, but a call stops at 300 by default and forgets the rest. The
  // second argument lowers that cap: 100 ms would give six frames, and two run.
  t.scene.advance_to_time(T0 + 10.0);  // a 10 s stall
  EXPECT_EQ(t.scene.frame_count, 300);
  EXPECT_EQ(t.scene.anim_accumulator, 0.0);
  t.scene.advance_to_time(T0 + 10.1, 2);
  EXPECT_EQ(t.scene.frame_count, 302);
  EXPECT_EQ(t.scene.anim_accumulator, 0.0);
}

TEST(AnimationClock, BackwardJumpRunsNoFrameAndClearsTheAccumulator) {
  Clocked t;
  t.scene.advance_to_time(T0);
  t.scene.advance_to_time(T0 + 0.02);
  // The earlier 20 ms ran one frame and left 5 ms, which must be gone after the jump.
  EXPECT_FALSE(t.scene.advance_to_time(T0 - 5));
  EXPECT_EQ(t.scene.frame_count, 1);
  EXPECT_EQ(t.scene.anim_accumulator, 0.0);
  EXPECT_EQ(t.scene.virt_time, T0 - 5);
}

TEST(AnimationClock, SeekingMovesTheClockWithoutFrames) {
  Clocked t;
  t.scene.advance_to_time(T0);
  // 10 ms are now pending, and the seek has to discard them as well.
  t.scene.advance_to_time(T0 + 0.01);
  t.scene.is_seeking = true;
  EXPECT_FALSE(t.scene.advance_to_time(T0 + 3));
  EXPECT_EQ(t.scene.frame_count, 0);
  EXPECT_EQ(t.scene.anim_accumulator, 0.0);
  EXPECT_EQ(t.scene.virt_time, T0 + 3);
}

TEST(AnimationClock, FramesWithoutChangesReportNone) {
  test::AnimatedObject t;
  t.scene.advance_to_time(T0);
  EXPECT_FALSE(t.scene.advance_to_time(T0 + 1));
  EXPECT_EQ(t.scene.frame_count, 66);  // frames run without animators too
}

TEST(AnimationFrame, AnimatorOfAMissingObjectIsDroppedAtTheNextFrame) {
  test::AnimatedObject t;
  // Inserted directly in order to name object 99, which the scene does not hold.
  t.scene.animators.insert_or_assign(
      7, Animator{.object_id = 99, .animator_id = 7, .animator_type = 1, .delta = 1, .limit = 10});
  t.animate({.animator_id = 8, .animator_type = 1, .delta = 1, .limit = 10});
  t.scene.apply_animators();
  EXPECT_EQ(t.scene.animators.find(7), nullptr);
  EXPECT_EQ(t.obj.x, 1);  // the walk went on past the removal
}

TEST(AnimationFrame, AnimatorsStepInInsertionOrder) {
  test::AnimatedObject t;
  // Both drive x: the second clamps what the first produced.
  t.animate({.animator_id = 9, .animator_type = 1, .delta = 5, .limit = 100});
  // Ids 9 then 2 tell insertion order from id order: x goes to 5, then 6 is clamped to 3. In id
  // order it would end at 6.
  t.animate({.animator_id = 2, .animator_type = 1, .delta = 1, .limit = 3});
  t.scene.apply_animators();
  EXPECT_EQ(t.obj.x, 3);
}

}  // namespace
}  // namespace ostrelws
