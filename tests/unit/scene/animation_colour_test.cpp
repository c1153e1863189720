/*
 * Checks how animators step single channels of a packed 32-bit colour: rounding, limits, the bits
 * that must stay, the reported change and a step that is not finite. Each test prepares an
 * AnimatedObject, adds animators through animate, advances frames through run or apply_animators
 * and looks at the colour. The colour holds whole bytes between frames, so fractions of a step do
 * not add up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "animation_test_util.h"
#include "log_capture.h"

namespace ostrelws {
namespace {

constexpr int ALPHA = 5, R = 6, B = 8, GRAD_ALPHA = 28, GRAD_BLUE = 31;

struct ChannelCase {
  const char* name;
  int type;
  uint32_t start;
  double delta;
  double limit;
  // One colour per frame; the length of the list sets how many frames are run.
  std::vector<uint32_t> expected;
};

TEST(AnimationColour, ChannelsRoundTiesToEvenAndKeepTheOtherBits) {
  // Ties go to the even neighbour: 0x64 is 100, so 100.5 falls back to 100, while 0x65 gives
  // 101.5, rises to 102 (0x66) and stays there at 102.5. The byte range holds even under a wider
  // limit: 250 + 10 with limit 300 ends at 255.
  const ChannelCase cases[] = {
      {"alpha: 0.4 rounds back every frame", ALPHA, 0x64AABBCC, 0.4, 255, {0x64AABBCC, 0x64AABBCC, 0x64AABBCC}},
      {"alpha: 100.5 rounds to 100", ALPHA, 0x64AABBCC, 0.5, 255, {0x64AABBCC}},
      {"alpha: 101.5 rounds to 102", ALPHA, 0x65AABBCC, 0.5, 255, {0x66AABBCC, 0x66AABBCC}},
      {"red steps", R, 0x11223344, 16, 255, {0x11323344, 0x11423344}},
      {"blue is clamped to 255", B, 0x000000FA, 10, 300, {0x000000FF, 0x000000FF}},
      {"red is clamped to 0", R, 0xFF05FFFF, -10, -50, {0xFF00FFFF}},
      {"red bounded by its limit", R, 0x00F00000, 8, 0xF4, {0x00F40000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AnimatedObject t;
    t.obj.color = c.start;
    t.animate({.animator_id = 3, .animator_type = c.type, .delta = c.delta, .limit = c.limit});
    EXPECT_EQ(t.run(static_cast<int>(c.expected.size()), [&] { return t.obj.color; }), c.expected);
  }
}

TEST(AnimationColour, GradientChannelsDriveTheSecondColour) {
  test::AnimatedObject t;
  t.obj.color = 0x10203040;
  t.obj.grad = Gradient{.size = 4, .color2 = 0x80000010};
  t.animate({.animator_id = 1, .animator_type = GRAD_ALPHA, .delta = -16, .limit = 0});
  t.animate({.animator_id = 2, .animator_type = GRAD_BLUE, .delta = 1, .limit = 255});
  EXPECT_TRUE(t.scene.apply_animators());
  // Both animators write to the same colour, so the second must keep what the first did: 0x80 -
  // 0x10 = 0x70 on top, 0x10 + 1 = 0x11 below.
  EXPECT_EQ(t.obj.grad->color2, 0x70000011u);
  EXPECT_EQ(t.obj.color, 0x10203040u);
}

TEST(AnimationColour, UnchangedChannelReportsNoChange) {
  test::AnimatedObject t;
  t.animate({.animator_id = 1, .animator_type = ALPHA, .delta = 0.4, .limit = 255});
  EXPECT_FALSE(t.scene.apply_animators());
}

TEST(AnimationColour, NonFiniteStepIsReportedAndTheFrameGoesOn) {
  test::AnimatedObject t;
  t.obj.color = 0xFF000000;
  t.animate({.animator_id = 9, .animator_type = R, .delta = std::numeric_limits<double>::quiet_NaN(), .limit = 255});
  t.animate({.animator_id = 10, .animator_type = B, .delta = 1, .limit = 255});
  test::LogCapture log(t.scene.log);
  t.scene.apply_animators();
  // Only animator 9 is reported. Animator 10 still takes its step, and the failing one stays in
  // the table.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("ANIMATOR update error (aid=9")) << log.lines()[0];
  EXPECT_EQ(t.obj.color, 0xFF000001u);
  EXPECT_NE(t.scene.animators.find(9), nullptr);
}

}  // namespace
}  // namespace ostrelws
