/*
 * Checks the matrix an object holds after animators have scaled, moved or turned it. An object
 * without a model matrix gets a 3x3 matrix on its first 2D step; one with a model matrix has that
 * 4x4 matrix changed instead. The last two tests follow counted animators over many frames: when
 * they are removed and how they turn back.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "animation_test_util.h"

namespace ostrelws {
namespace {

using Mat3 = std::array<double, 9>;
using Mat4 = std::array<double, 16>;

// Values for animator_type. 23, used as a plain number below, is the rotation that mixes y and z.
constexpr int MAT_SCALE = 15, MAT_SX = 16, MAT_SY = 17, MAT_SZ = 18, MAT_DX = 19, MAT_DY = 20, MAT_DZ = 21,
              MAT_RX = 22, MAT_RZ = 24, WORLD_VEC_DX = 25;
// Matrices are stored row by row, so the translation is at entries 2 and 5 here and at 3, 7 and 11
// in a 4x4.
constexpr Mat3 IDENTITY3{1, 0, 0, 0, 1, 0, 0, 0, 1};
// A model matrix with a translation (5, 6, 7).
constexpr Mat4 MOVED_MODEL{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};

template <std::size_t N>
void expect_near(const std::array<double, N>& actual, const std::array<double, N>& expected) {
  for (std::size_t i = 0; i < N; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "entry " << i;
}

struct Matrix2dCase {
  const char* name;
  int type;
  double delta;
  int direction;
  Mat3 expected;
};

TEST(AnimationMatrix, TwoDimensionalStepsAboutTheObjectCentre) {
  // Object 10 x 20: the pivot is (5, 10).
  const Matrix2dCase cases[] = {
      {"scale", MAT_SCALE, 2, 1, {2, 0, -5, 0, 2, -10, 0, 0, 1}},
      {"negative delta shrinks by its reciprocal", MAT_SCALE, -2, 1, {0.5, 0, 2.5, 0, 0.5, 5, 0, 0, 1}},
      {"going backward undoes the factor", MAT_SCALE, 2, -1, {0.5, 0, 2.5, 0, 0.5, 5, 0, 0, 1}},
      {"zero delta keeps the scale", MAT_SCALE, 0, 1, IDENTITY3},
      {"x scale", MAT_SX, 2, 1, {2, 0, -5, 0, 1, 0, 0, 0, 1}},
      {"y scale", MAT_SY, 2, 1, {1, 0, 0, 0, 2, -10, 0, 0, 1}},
      {"z scale without a model scales in 2D", MAT_SZ, 2, 1, {2, 0, -5, 0, 2, -10, 0, 0, 1}},
      {"x translation", MAT_DX, 3, -1, {1, 0, -3, 0, 1, 0, 0, 0, 1}},
      {"y translation", MAT_DY, 3, 1, {1, 0, 0, 0, 1, 3, 0, 0, 1}},
      {"rotation by 90 degrees", MAT_RZ, 90, 1, {0, -1, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AnimatedObject t;
    // The pivot comes from the size, so both are set before the frame runs.
    t.obj.w = 10;
    t.obj.h = 20;
    t.animate({.animator_id = 1, .animator_type = c.type, .delta = c.delta, .limit = 100, .direction = c.direction});
    t.scene.apply_animators();
    ASSERT_TRUE(t.obj.mat3x3);  // made the identity first
    expect_near(*t.obj.mat3x3, c.expected);
  }
}

TEST(AnimationMatrix, ModelSteps) {
  // Sine and cosine of 30 degrees, the delta of the rotation cases.
  const double s = std::sin(std::numbers::pi / 6), co = std::cos(std::numbers::pi / 6);
  const struct {
    const char* name;
    int type;
    double delta;
    Mat4 expected;
  } cases[] = {
      {"z scale multiplies the third column", MAT_SZ, 3, {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 3, 7, 0, 0, 0, 1}},
      {"x translation", MAT_DX, 2, {1, 0, 0, 7, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}},
      {"y translation", MAT_DY, 2, {1, 0, 0, 5, 0, 1, 0, 8, 0, 0, 1, 7, 0, 0, 0, 1}},
      {"z translation", MAT_DZ, 2, {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 9, 0, 0, 0, 1}},
      {"rotation mixing x and z keeps the translation", MAT_RX, 30,
       {co, 0, s, 5, 0, 1, 0, 6, -s, 0, co, 7, 0, 0, 0, 1}},
      {"rotation mixing y and z keeps the translation", 23, 30,
       {1, 0, 0, 5, 0, co, -s, 6, 0, s, co, 7, 0, 0, 0, 1}},
      {"rotation in the x-y plane keeps the translation", MAT_RZ, 30,
       {co, -s, 0, 5, s, co, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::AnimatedObject t;
    // Starting from a moved model shows whether a step disturbs the translation: only the
    // translation types may change 5, 6 or 7.
    t.obj.model_matrix = MOVED_MODEL;
    t.animate({.animator_id = 1, .animator_type = c.type, .delta = c.delta, .limit = 100});
    EXPECT_TRUE(t.scene.apply_animators());
    expect_near(*t.obj.model_matrix, c.expected);
  }
}

TEST(AnimationMatrix, ThreeDimensionalTypesNeedAModel) {
  test::AnimatedObject t;
  for (int type : {MAT_DZ, MAT_RX, 23, WORLD_VEC_DX}) {
    // The type doubles as the id, because animators sharing an id would replace one another and
    // leave just one to test.
    t.animate({.animator_id = static_cast<uint16_t>(type), .animator_type = type, .delta = 5, .limit = 100});
  }
  EXPECT_FALSE(t.scene.apply_animators());
  // Doing nothing includes not creating a matrix, which would count as a change.
  EXPECT_FALSE(t.obj.mat3x3);
  EXPECT_FALSE(t.obj.model_matrix);
}

TEST(AnimationMatrix, CountedRotationEndsOnTheEleventhActingFrame) {
  test::AnimatedObject t;
  // With skip = 1 it acts on every second frame, so 20 frames give ten steps of 9 degrees, 90 in
  // all.
  t.animate({.animator_id = 8, .animator_type = MAT_RZ, .skip = 1, .delta = 9, .limit = 10, .steps_left = 10});
  t.run(20, [] { return 0; });
  expect_near(*t.obj.mat3x3, Mat3{0, -1, 0, 1, 0, 0, 0, 0, 1});  // ten steps of 9 degrees
  // The tenth step uses up the count, but the animator goes only when it next acts and finds no
  // steps left. Frame 21 is skipped, and frame 22 removes it without turning further.
  EXPECT_NE(t.scene.animators.find(8), nullptr);
  t.run(1, [] { return 0; });  // a skipped frame
  EXPECT_NE(t.scene.animators.find(8), nullptr);
  EXPECT_FALSE(t.scene.apply_animators());  // the 11th acting frame
  EXPECT_EQ(t.scene.animators.find(8), nullptr);
  expect_near(*t.obj.mat3x3, Mat3{0, -1, 0, 1, 0, 0, 0, 0, 1});
}

TEST(AnimationMatrix, RepeatBackReversesTheNextCycle) {
  test::AnimatedObject t;
  t.animate({.animator_id = 8, .animator_type = MAT_DX, .flags = ANIM_FLAG_REPEAT_BACK, .delta = 1, .limit = 2,
             .steps_left = 2});
  // The restart frame's step is not counted, so later cycles take three frames each way.
  EXPECT_EQ(t.run(7, [&] { return (*t.obj.mat3x3)[2]; }), (std::vector<double>{1, 2, 1, 0, -1, 0, 1}));
}

}  // namespace
}  // namespace ostrelws
