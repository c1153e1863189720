/*
 * Checks animators that show sprite frames by moving the sprite rectangle along its first
 * coordinate. The tests read the frame number back from that rectangle and cover cycles, rounding,
 * and objects that lack a sprite or a texture slot.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "animation_test_util.h"

namespace ostrelws {
namespace {

constexpr int SPRITE = 14;
constexpr std::array<uint16_t, 4> FIRST_FRAME{10, 20, 32, 16};

struct SpriteObject : test::AnimatedObject {
  SpriteObject() {
    obj.texture_slot = 3;
    obj.sprite = FIRST_FRAME;
  }
  // Frame number shown, from the sprite rectangle.
  int frame() const { return ((*obj.sprite)[0] - FIRST_FRAME[0]) / FIRST_FRAME[2]; }
};

TEST(AnimationSprite, RepeatingCyclesRestartAtTheFirstFrame) {
  SpriteObject t;
  t.animate({.animator_id = 5, .animator_type = SPRITE, .flags = ANIM_FLAG_REPEAT, .delta = 1, .limit = 4,
             .steps_left = 4});
  // The first cycle takes four frames; each later one takes five, because frame 4 is held once
  // before the restart.
  EXPECT_EQ(t.run(14, [&] { return t.frame(); }), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 4, 1, 2, 3, 4, 4}));
  const auto& s = *t.obj.sprite;
  EXPECT_EQ((std::array<uint16_t, 3>{s[1], s[2], s[3]}), (std::array<uint16_t, 3>{20, 32, 16}));
}

TEST(AnimationSprite, CycleWithoutRepeatEndsTheAnimator) {
  SpriteObject t;
  t.animate({.animator_id = 5, .animator_type = SPRITE, .delta = 1, .limit = 3, .steps_left = 3});
  EXPECT_EQ(t.run(3, [&] { return t.frame(); }), (std::vector<int>{1, 2, 3}));
  EXPECT_NE(t.scene.animators.find(5), nullptr);
  // The animator outlives its last step by one call: the fourth call removes it and leaves frame 3
  // showing.
  t.scene.apply_animators();
  EXPECT_EQ(t.scene.animators.find(5), nullptr);
  EXPECT_EQ(t.frame(), 3);
}

// Halves go to the even neighbour, so 2.5 becomes 2 and 4.5 becomes 4; with step 3 the second
// frame would be 6 and is clamped to 4.
TEST(AnimationSprite, StepAndLastFrameRoundTiesToEven) {
  const struct {
    const char* name;
    double delta, limit;
    std::vector<int> expected;
  } cases[] = {
      {"step 2.5 rounds to 2", 2.5, 9, {2, 4, 6}},
      {"zero delta steps by one", 0, 9, {1, 2}},
      {"limit 4.5 rounds to 4", 3, 4.5, {3, 4, 4}},
      {"backward steps stop at frame 0", -1, 9, {0, 0}},
      {"no limit holds the current frame", 1, std::numeric_limits<double>::infinity(), {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteObject t;
    t.animate({.animator_id = 5, .animator_type = SPRITE, .delta = c.delta, .limit = c.limit});
    EXPECT_EQ(t.run(static_cast<int>(c.expected.size()), [&] { return t.frame(); }), c.expected);
  }
}

TEST(AnimationSprite, NeedsASpriteOnARealTextureSlot) {
  SpriteObject t;
  t.obj.texture_slot = SLOT_INVALID;
  t.animate({.animator_id = 5, .animator_type = SPRITE, .delta = 1, .limit = 4});
  EXPECT_FALSE(t.scene.apply_animators());
  EXPECT_EQ(*t.obj.sprite, FIRST_FRAME);
  // With the slot valid again, only the missing sprite can stop the animator.
  t.obj.texture_slot = 3;
  t.obj.sprite.reset();
  EXPECT_FALSE(t.scene.apply_animators());
}

}  // namespace
}  // namespace ostrelws
