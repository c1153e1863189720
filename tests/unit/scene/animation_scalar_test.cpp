/*
 * Runs an object's animators frame by frame and compares the value after each frame with an exact
 * expected sequence. Each table row gets its own scene, so no speed or counter carries over
 * between rows. Constant-speed rows cover clamping, bouncing, restarting and skipped frames;
 * accelerated rows also change the speed on each frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "animation_test_util.h"
#include "scene/animation.h"

namespace ostrelws {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int X = 1, W = 3, SCALE_FONT = 13, PEN_SIZE = 34;

struct ScalarCase {
  const char* name;
  int type;
  double start;
  int flags;
  double delta;
  double limit;
  std::vector<double> expected;
  // Idle frames before each step: with 2, a step of 1 shows 0, 0, 1, 1, 1, 2.
  int skip = 0;
};

// Returns a reference, so the same lookup writes the start value and reads the result. A type
// without a case ends up at x, so rows for another type need a case here.
double& field(DrawObject& o, int type) {
  switch (type) {
    case W: return o.w;
    case SCALE_FONT: return o.text_scale;
    case PEN_SIZE: return o.pen_size;
    default: return o.x;
  }
}

TEST(AnimationScalar, LinearSequences) {
  const ScalarCase cases[] = {
      {"no flag clamps at the limit", X, 90, 0, 2, 100, {92, 94, 96, 98, 100, 100, 100}},
      {"bounce between base and limit", X, 90, ANIM_FLAG_REPEAT_BACK, 2, 100,
       {92, 94, 96, 98, 100, 98, 96, 94, 92, 90, 92}},
      {"restart shows the base on the limit frame", X, 90, ANIM_FLAG_REPEAT, 2, 100, {92, 94, 96, 98, 90, 92}},
      {"bounce wins over restart", X, 90, ANIM_FLAG_REPEAT | ANIM_FLAG_REPEAT_BACK, 2, 100,
       {92, 94, 96, 98, 100, 98}},
      {"limit relative to the base", X, 90, ANIM_FLAG_LIMIT_DELTA, 2, 10, {92, 94, 96, 98, 100, 100}},
      {"downward bounce", X, 90, ANIM_FLAG_REPEAT_BACK, -2, 86, {88, 86, 88, 90, 88}},
      {"no limit runs on", X, 90, 0, 2, INF, {92, 94, 96}},
      {"negative allowed", X, 1, 0, -2, INF, {-1, -3}},
      {"width never below zero", W, 3, 0, -2, INF, {1, 0, 0}},
      {"text scale never below zero", SCALE_FONT, 1, 0, -0.75, -5, {0.25, 0, 0}},
      {"pen size steps", PEN_SIZE, 1, 0, 0.5, 2, {1.5, 2, 2}},
      {"zero delta has no end test", X, 90, ANIM_FLAG_REPEAT, 0, 50, {90, 90}},
      {"skip 2 acts on frames 3, 6, 9", X, 0, 0, 1, INF, {0, 0, 1, 1, 1, 2, 2, 2, 3}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AnimatedObject t;
    field(t.obj, c.type) = c.start;
    t.animate({.animator_id = 4, .animator_type = c.type, .flags = c.flags, .skip = c.skip, .delta = c.delta,
               .limit = c.limit});
    EXPECT_EQ(t.run(static_cast<int>(c.expected.size()), [&] { return field(t.obj, c.type); }), c.expected);
    EXPECT_NE(t.scene.animators.find(4), nullptr);  // a scalar animator never ends by itself
  }
}

struct QuadCase {
  const char* name;
  int flags;
  double delta;
  double ddelta;
  double limit;
  std::vector<double> expected;
  double start = 0;
};

// The speed changes before it is applied: from 0 with acceleration 1 the steps are 1, 2, 3, 4,
// giving 1, 3, 6, 10. A restart shows the limit first and the base one frame later, and it wins
// over bouncing, the reverse of the constant-speed rows. In the row starting at 20 the last step
// would give 9 - 7 = 2, so the value stops at 8.
TEST(AnimationScalar, AcceleratedSequences) {
  const QuadCase cases[] = {
      {"restart at the base", ANIM_FLAG_REPEAT, 0, 1, 10, {1, 3, 6, 10, 0, 1, 3, 6, 10, 0}},
      {"no flag lands on the limit", 0, 0, 1, 10, {1, 3, 6, 10, 10, 10}},
      {"restart wins over bounce", ANIM_FLAG_REPEAT | ANIM_FLAG_REPEAT_BACK, 0, 1, 10, {1, 3, 6, 10, 0, 1}},
      {"below the limit and pulled down: ends at once", 0, 5, -1, 8, {8, 11, 13, 14, 14, 13, 11, 8}},
      {"thrown away from the limit: ends when pulled back past it", 0, 5, -1, 8,
       {24, 27, 29, 30, 30, 29, 27, 24, 20, 15, 9, 8, 8}, 20},
      {"no limit", 0, 0, 2, INF, {2, 6, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AnimatedObject t;
    t.obj.x = c.start;
    t.animate({.animator_id = 2, .animator_type = X, .flags = c.flags, .delta = c.delta, .limit = c.limit,
               .ddelta = c.ddelta});
    EXPECT_EQ(t.run(static_cast<int>(c.expected.size()), [&] { return t.obj.x; }), c.expected);
  }
}

TEST(AnimationScalar, AcceleratedBouncesReturnToTheSameHeight) {
  test::AnimatedObject t;
  Animator& a =
      t.animate({.animator_id = 2, .animator_type = 2, .flags = ANIM_FLAG_REPEAT_BACK, .limit = 100, .ddelta = 1});
  // Thirteen steps add up to 91 and the fourteenth would make 105, so frame 14 is the first one
  // clamped to 100.
  const std::vector<double> ys = t.run(14, [&] { return t.obj.y; });
  EXPECT_EQ(ys.front(), 1);  // the first frame already carries one whole acceleration
  EXPECT_EQ(ys.back(), 100);
  EXPECT_EQ(a.delta, -14);  // the arrival speed, negated
  EXPECT_EQ(a.ccount, 0);

  std::vector<double> tops, bottoms;
  for (int bounce = 0; bounce < 3; ++bounce) {
    // Speeds -13 to -1 lead from 100 down to 9, one frame stands still, speeds 1 to 13 lead back
    // to exactly 100, and frame 28 overshoots, is clamped and turns the speed to -14 again.
    const std::vector<double> arc = t.run(28, [&] { return t.obj.y; });
    bottoms.push_back(*std::min_element(arc.begin(), arc.end()));
    tops.push_back(arc.back());
    EXPECT_EQ(a.delta, -14);
  }
  EXPECT_EQ(tops, (std::vector<double>{100, 100, 100}));
  EXPECT_EQ(bottoms, (std::vector<double>{9, 9, 9}));
}

TEST(AnimationScalar, BaseValueIsCapturedOnceAtTheFirstStep) {
  test::AnimatedObject t;
  t.obj.x = 40;
  Animator& a = t.animate({.animator_id = 1, .animator_type = X, .flags = ANIM_FLAG_REPEAT, .delta = 5, .limit = 50});
  t.run(1, [] { return 0; });
  t.obj.x = 0;  // a SET_XY meanwhile does not move the base
  t.run(2, [] { return 0; });
  EXPECT_EQ(a.base_value, 40);
}

// 350 + 20 wraps to 10 and 5 - 15 to 350. The limit of 1 does not trigger the repeat flag: 90 + 45
// gives 135 instead of returning to 90.
TEST(AnimationScalar, GradientAngleWrapsIntoOneTurn) {
  const struct {
    double angle, delta, expected;
  } cases[] = {{350, 20, 10}, {5, -15, 350}, {0, 360, 0}, {90, 45, 135}};
  for (const auto& c : cases) {
    test::AnimatedObject t;
    t.obj.grad = Gradient{.angle = c.angle};
    t.animate({.animator_id = 1, .animator_type = 33, .flags = ANIM_FLAG_REPEAT, .delta = c.delta, .limit = 1});
    t.scene.apply_animators();
    EXPECT_EQ(t.obj.grad->angle, c.expected) << c.angle << " + " << c.delta;
  }
}

TEST(AnimationScalar, GradientTypesNeedAGradient) {
  test::AnimatedObject t;
  for (int type : {28, 32, 33}) {
    t.animate({.animator_id = static_cast<uint16_t>(type), .animator_type = type, .delta = 3, .limit = INF});
  }
  // Without a gradient the step is dropped, and none is created to hold the angle.
  EXPECT_FALSE(t.scene.apply_animators());
  EXPECT_FALSE(t.obj.grad);
}

}  // namespace
}  // namespace ostrelws
