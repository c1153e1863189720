/*
 * Checks the projection maths and VhudProjection against values worked out by hand. The first
 * tests cover the matrix helpers on their own. The later ones follow a point from world space
 * through the view and projection matrices to a clip mask and then to display pixels. start_frame
 * turns the head's quaternion into vp_matrix, and the screen functions work from that stored
 * state, so the tests call it before projecting anything. calc_billboard_model_matrix is a free
 * function and needs no frame.
 */
#include "scene/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "projection_test_util.h"
#include "scene/projection_math.h"

namespace ostrelws {
namespace {

using test::INF;
using test::NaN;
using test::translation;

// A tolerance of 0 asks for equal values, though +0 and -0 still match. Entry i is row i / 4,
// column i % 4 of the row-major matrix.
void expect_mat_near(const Mat44& actual, const Mat44& expected, double tolerance) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

// Quaternion of a turn by angle about a unit axis.
Quaternion turn(double angle, double ax, double ay, double az) {
  // A unit quaternion holds the half angle: 90 degrees about +y gives about (0, 0.707, 0, 0.707),
  // ordered x, y, z, w.
  const double s = std::sin(angle / 2);
  return {ax * s, ay * s, az * s, std::cos(angle / 2)};
}

TEST(ProjectionMath, Products) {
  const Mat44 a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Mat44 b{2, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1};
  // The first entry is row one of a times column one of b: 1*2 + 2*0 + 3*1 + 4*0 = 5. Swapped
  // operands would give 15 there, so the order is checked too.
  expect_mat_near(mul44x44(a, b), {5, 6, 3, 5, 17, 18, 7, 13, 29, 30, 11, 21, 41, 42, 15, 29}, 0);
  expect_mat_near(mul44x44(a, identity44()), a, 0);
  expect_mat_near(mul44x44(identity44(), a), a, 0);
  // mul44x31 takes three coordinates and supplies 1 as the fourth, which is what lets a
  // translation act: row one gives 1 - 2 + 6 + 4 = 9.
  EXPECT_EQ(mul44x31(a, {1, -1, 2}), (Vec4{9, 21, 33, 45}));
  EXPECT_EQ(mul44x31(translation(1, 2, 3), {0.5, 0, -1}), (Vec4{1.5, 2, 2, 1}));
  // The right-hand matrix swaps the first two columns and doubles the third, so row (1, 2, 3)
  // becomes (2, 1, 6).
  EXPECT_EQ(_mat3_mul({1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 0, 1, 0, 0, 0, 0, 2}),
            (Mat33{2, 1, 6, 5, 4, 12, 8, 7, 18}));
}

TEST(ProjectionMath, ApplyMat3) {
  struct Case {
    const char* name;
    Mat33 m;
    Point2 in;
    Point2 out;
  };
  // The third row yields w, and x and y are divided by it. With row (1, 0, 0) and the point (4,
  // 6), w is 4 and the result is (1, 1.5). A w of 0 skips the division, so the output stays
  // finite.
  const std::vector<Case> cases = {
      {"translation, w = 1", {1, 0, 5, 0, 1, -3, 0, 0, 1}, {2, 2}, {7, -1}},
      {"scale and rotate", {0, -2, 0, 2, 0, 0, 0, 0, 1}, {1, 3}, {-6, 2}},
      {"w = 2 divides", {1, 0, 0, 0, 1, 0, 0, 0, 2}, {4, 6}, {2, 3}},
      {"w from the point divides", {1, 0, 0, 0, 1, 0, 1, 0, 0}, {4, 6}, {1, 1.5}},
      {"w = 0 is left undivided", {1, 0, 0, 0, 1, 0, 0, 0, 0}, {4, 6}, {4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Point2 p = _apply_mat3(c.m, c.in);
    EXPECT_DOUBLE_EQ(p.x, c.out.x);
    EXPECT_DOUBLE_EQ(p.y, c.out.y);
  }
}

TEST(ProjectionMath, QuaternionIsTheInverseHeadRotation) {
  expect_mat_near(quat2mat4({0, 0, 0, 1}), identity44(), 0);
  // The head turned 90 degrees left (about +y): what lies at the world's -x is now straight ahead.
  const Mat44 m = quat2mat4(turn(std::numbers::pi / 2, 0, 1, 0));
  // The matrix maps world to head space, so it must undo the turn: (-1, 0, 0) goes to (0, 0, -1).
  // The turn itself, not inverted, would give (0, 0, 1).
  const Vec4 ahead = mul44x31(m, {-1, 0, 0});
  EXPECT_NEAR(ahead[0], 0, 1e-12);
  EXPECT_NEAR(ahead[1], 0, 1e-12);
  EXPECT_NEAR(ahead[2], -1, 1e-12);
  EXPECT_NEAR(ahead[3], 1, 0);
}

TEST(ProjectionMath, FrustumMatrix) {
  // The arguments are top, bottom, left, right, near, far. Entry 0 is 2*1 / (2 + 2) = 0.5, entry
  // 10 is -(3 + 1) / (3 - 1) = -2 and entry 11 is -2*3*1 / (3 - 1) = -3. The -1 in the last row
  // makes w equal to -z, so points ahead have a positive w.
  expect_mat_near(frustum_matrix(1, -1, -2, 2, 1, 3), {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -3, 0, 0, -1, 0}, 1e-15);
  // An off-centre frustum shears towards its centre.
  const Mat44 m = frustum_matrix(3, 1, 0, 4, 1, 3);
  // Horizontally (4 + 0) / (4 - 0) = 1 and vertically (3 + 1) / (3 - 1) = 2. Both entries are 0
  // for a symmetric frustum.
  EXPECT_DOUBLE_EQ(m[2], 1.0);
  EXPECT_DOUBLE_EQ(m[6], 2.0);
}

TEST(Projection, ConstructionDefaults) {
  const VhudProjection p;
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(p.height, 400);
  // The viewport holds the x and y scales, then the centre in pixels. The y scale is negative
  // because clip space points up while display rows count downwards.
  EXPECT_EQ(p.view_port, (std::array<double, 4>{320, -200, 320, 200}));
  const Frustum f = VhudProjection::DEFAULT_FRUSTUM;
  expect_mat_near(p.proj_matrix, frustum_matrix(f.top, f.bottom, f.left, f.right, 0.01, 100.0), 0);
  // Until start_frame runs there is no view part, so the combined matrix is just the projection.
  EXPECT_EQ(p.vp_matrix, p.proj_matrix);
  EXPECT_EQ(VhudProjection(320, 200).view_port, (std::array<double, 4>{160, -100, 160, 100}));
}

TEST(Projection, InvalidFrustumFallsBackToTheDefault) {
  const Frustum d = VhudProjection::DEFAULT_FRUSTUM;
  struct Case {
    const char* name;
    Frustum in;
    bool kept;
  };
  // A bad edge discards the whole frustum, not only that edge. Equal edges count as bad because
  // the frustum matrix divides by right - left and top - bottom.
  const std::vector<Case> cases = {
      {"valid", {0.2, -0.1, -0.3, 0.25}, true},
      {"top below bottom", {-0.1, 0.1, -0.2, 0.2}, false},
      {"top equals bottom", {0.1, 0.1, -0.2, 0.2}, false},
      {"right left of left", {0.1, -0.1, 0.2, -0.2}, false},
      {"right equals left", {0.1, -0.1, 0.2, 0.2}, false},
      {"NaN top", {NaN, -0.1, -0.2, 0.2}, false},
      {"infinite right", {0.1, -0.1, -0.2, INF}, false},
      {"infinite bottom", {0.1, -INF, -0.2, 0.2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Frustum s = _sanitize_frustum(c.in);
    const Frustum want = c.kept ? c.in : d;
    EXPECT_EQ(s.top, want.top);
    EXPECT_EQ(s.bottom, want.bottom);
    EXPECT_EQ(s.left, want.left);
    EXPECT_EQ(s.right, want.right);
    const Frustum& m = want;
    // The constructor has to apply the same rule, so its matrix is compared with one built from
    // the frustum that should have been used.
    EXPECT_EQ(VhudProjection(640, 400, c.in).proj_matrix,
              frustum_matrix(m.top, m.bottom, m.left, m.right, VhudProjection::NEAR_Z, VhudProjection::FAR_Z));
  }
}

TEST(Projection, ClipMask) {
  struct Case {
    const char* name;
    Vec4 clip;
    double mx, my;
    uint32_t mask;
  };
  // The bits are 1 left, 2 right, 4 below, 8 above and 16 for the near plane, and they combine:
  // right and above is 2 + 8 = 10. A limit is w times the margin, and touching it counts as
  // inside. With w = -1 the limits cross, so x = 0 is below 1 and above -1 at once, and every bit
  // is set: 31.
  const std::vector<Case> cases = {
      {"inside", {0.5, -0.5, 0.5, 1}, 1, 1, 0},
      {"on every edge is inside", {1, -1, -1, 1}, 1, 1, 0},
      {"left", {-1.5, 0, 0, 1}, 1, 1, 1},
      {"right", {1.5, 0, 0, 1}, 1, 1, 2},
      {"below", {0, -1.5, 0, 1}, 1, 1, 4},
      {"above", {0, 1.5, 0, 1}, 1, 1, 8},
      {"before the near plane", {0, 0, -1.5, 1}, 1, 1, 16},
      {"no far-plane bit", {0, 0, 5, 1}, 1, 1, 0},
      {"right and above", {2, 2, 0, 1}, 1, 1, 10},
      {"margins widen x and y", {1.4, -1.9, 0, 1}, 1.5, 2, 0},
      {"margins do not widen z", {1.4, 0, -1.5, 1}, 1.5, 2, 16},
      {"margin x only", {1.4, 1.4, 0, 1}, 1.5, 1, 8},
      {"negative w fails every plane", {0, 0, 0, -1}, 1, 1, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_clip_mask_margin(c.clip, c.mx, c.my), c.mask);
    // _clip_mask takes no margins, so it can agree only with the rows where both are 1.
    if (c.mx == 1 && c.my == 1) {
      EXPECT_EQ(_clip_mask(c.clip), c.mask);
    }
  }
}

TEST(Projection, WorldPointsWithTheHeadStraight) {
  struct Case {
    const char* name;
    Vec3 world;
    std::optional<Point2> screen;
  };
  // The eye offset shifts a point sideways by about 68.76 pixels at depth 1 and half that, 34.38,
  // at depth 2, so x closes in on roughly 325.70 with distance. At depth 1, moving 0.1 to the
  // right adds 208.39 pixels, and moving 0.05 up takes 102.67 off y.
  const std::vector<Case> cases = {
      {"ahead, the display sits beside the eye", {0, 0, -1}, Point2{256.94, 204.62}},
      {"twice as far, the offset shrinks", {0, 0, -2}, Point2{291.32, 204.62}},
      {"up and to the right", {0.1, 0.05, -1}, Point2{465.33, 101.95}},
      {"behind", {0, 0, 1}, std::nullopt},
      {"behind and off to the side", {0.5, 0.2, 3}, std::nullopt},
      {"at the eye", {0, 0, 0}, std::nullopt},
      {"nearer than the near plane", {0, 0, -0.005}, std::nullopt},
      {"far beyond the far plane still shows", {0, 0, -1000}, Point2{325.64, 204.62}},
      {"outside the left edge", {-0.3, 0, -1}, std::nullopt},
      {"outside the top edge", {0, 0.2, -1}, std::nullopt},
  };
  VhudProjection p;
  p.start_frame({0, 0, 0, 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = p.world2screen_point(c.world);
    // This must stop the test on a mismatch, since the lines below read both optionals.
    ASSERT_EQ(s.has_value(), c.screen.has_value());
    if (!s) continue;
    EXPECT_NEAR(s->x, c.screen->x, 0.01);
    EXPECT_NEAR(s->y, c.screen->y, 0.01);
  }
}

TEST(Projection, MarginsLetPointsJustOutsideThrough) {
  VhudProjection p;
  p.start_frame({0, 0, 0, 1});
  // The point lands near pixel x = -160, which is about -1.4995 after the division by w. That is
  // outside the limit of 1 but just inside 1 + 0.5.
  const Vec3 left_of_view{-0.2, 0, -1};
  EXPECT_FALSE(p.world2screen_point(left_of_view));
  const auto widened = p.world2screen_point(left_of_view, 0.5, 0);
  ASSERT_TRUE(widened);
  EXPECT_LT(widened->x, 0);
  // Each margin widens its own axis only, so room in y does not help a point that fails in x.
  EXPECT_FALSE(p.world2screen_point(left_of_view, 0, 0.5));
  // The near plane has no margin, so even very wide ones never let a point behind the eye through.
  EXPECT_FALSE(p.world2screen_point({0, 0, 1}, 10, 10));
}

TEST(Projection, DegenerateQuaternionsAreTheIdentity) {
  VhudProjection straight;
  const Mat44 expected = straight.start_frame({0, 0, 0, 1});
  // The zero, tiny and non-finite quaternions have no usable direction and fall back to the
  // identity. The last two get there by normalising: (0, 0, 0, 5) scales to w = 1, and a
  // quaternion and its negative describe the same rotation.
  const std::vector<Quaternion> cases = {
      {0, 0, 0, 0}, {1e-7, 0, 0, 0}, {NaN, 0, 0, 1}, {INF, 0, 0, 1}, {0, 0, 0, 5}, {0, 0, 0, -1}};
  for (const auto& q : cases) {
    SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3]);
    VhudProjection p;
    expect_mat_near(p.start_frame(q), expected, 1e-15);
    expect_mat_near(p.vp_matrix, expected, 1e-15);
    const auto s = p.world2screen_point({0, 0, -1});
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->x, 256.94, 0.01);
  }
}

TEST(Projection, HeadTurnsAboutTheEye) {
  VhudProjection p;
  // Turned 90 degrees left, unnormalised on purpose: the world's -x is now ahead.
  p.start_frame({0, 3 * std::sin(std::numbers::pi / 4), 0, 3 * std::cos(std::numbers::pi / 4)});
  const auto left = p.world2screen_point({-1, 0, 0});
  ASSERT_TRUE(left);
  // This is the pixel a point straight ahead gets with the head straight: the eye offset is
  // applied after the rotation and so turns with the head.
  EXPECT_NEAR(left->x, 256.94, 0.01);
  EXPECT_NEAR(left->y, 204.62, 0.01);
  EXPECT_FALSE(p.world2screen_point({0, 0, -1}));
  // Looking up 3 degrees moves what was ahead down the display.
  p.start_frame(turn(3 * std::numbers::pi / 180, 1, 0, 0));
  const auto ahead = p.world2screen_point({0, 0, -1});
  ASSERT_TRUE(ahead);
  // At depth 1 a shift of 0.05 is worth 102.67 pixels, so tan(3 degrees) = 0.0524 moves the point
  // down by about 107, well clear of the 90 asked for.
  EXPECT_GT(ahead->y, 204.62 + 90);
}

TEST(Projection, ModelViewProjection) {
  VhudProjection p;
  const Mat44 vp = p.start_frame(turn(0.3, 0, 1, 0));
  const Mat44 model = translation(0.1, 0.2, -1);
  struct Case {
    const char* name;
    std::optional<Mat44> model;
    bool no_view_mat;
    Mat44 expected;
  };
  // The model matrix goes on the right so that it acts on a vertex first. Head-locked objects use
  // proj_matrix alone and therefore ignore the 0.3 radian turn set above.
  const std::vector<Case> cases = {
      {"world-anchored", model, false, mul44x44(vp, model)},
      {"head-locked skips rotation and eye offset", model, true, mul44x44(p.proj_matrix, model)},
      {"no model is the identity", std::nullopt, false, vp},
      {"no model, head-locked", std::nullopt, true, p.proj_matrix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_mat_near(p.calc_mvp(c.model, c.no_view_mat), c.expected, 1e-15);
  }
}

TEST(Projection, BillboardModelMatrix) {
  struct Case {
    const char* name;
    Vec3 position;
  };
  const std::vector<Case> cases = {
      {"ahead", {0, 0, -2}}, {"up right", {0.3, 0.4, -1}}, {"left low", {-1, -0.5, -0.2}},
      {"beside", {1, 0, 0}},  {"behind off axis", {0.2, 0.1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Mat44 m = calc_billboard_model_matrix(c.position);
    EXPECT_EQ(m[3], c.position[0]);
    EXPECT_EQ(m[7], c.position[1]);
    EXPECT_EQ(m[11], c.position[2]);
    EXPECT_EQ((std::array<double, 4>{m[12], m[13], m[14], m[15]}), (std::array<double, 4>{0, 0, 0, 1}));
    // The sprite's face (+z) points at the viewer and the rotation stays orthonormal.
    const double length = std::sqrt(c.position[0] * c.position[0] + c.position[1] * c.position[1] +
                                    c.position[2] * c.position[2]);
    // Entries 2, 6 and 10 form the third column, which is where the rotation sends the sprite's
    // +z.
    for (std::size_t r = 0; r < 3; ++r) EXPECT_NEAR(m[4 * r + 2], -c.position[r] / length, 1e-12) << r;
    for (std::size_t a = 0; a < 3; ++a) {
      for (std::size_t b = 0; b < 3; ++b) {
        // This is the dot product of columns a and b: 1 for a column with itself and 0 for two
        // different ones, within rounding.
        const double d = m[a] * m[b] + m[4 + a] * m[4 + b] + m[8 + a] * m[8 + b];
        EXPECT_NEAR(d, a == b ? 1.0 : 0.0, 1e-12) << a << "," << b;
      }
    }
  }
}

TEST(Projection, BillboardStraightAheadIsRolledAQuarterTurn) {
  // d = -p negates the zeros, atan2(-0, -0) is -pi, so the roll is +90 degrees: the sprite's +x points up,
  // the same as just right of the axis.
  const Mat44 on_axis{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, -2, 0, 0, 0, 1};
  expect_mat_near(calc_billboard_model_matrix({0, 0, -2}), on_axis, 1e-15);
  // The wider tolerance takes in the 1e-9 that the x position itself puts in entry 3.
  expect_mat_near(calc_billboard_model_matrix({1e-9, 0, -2}), on_axis, 1e-9);
}

// The result is the plain identity, translation included: for (0, 0, 2) entry 11 is 0, not 2.
TEST(Projection, BillboardOnThePositiveZAxisOrAtTheEyeIsTheIdentity) {
  for (const Vec3& position : {Vec3{0, 0, 2}, Vec3{0, 0, 0}}) {
    EXPECT_EQ(calc_billboard_model_matrix(position), identity44());
  }
}

TEST(Projection, BillboardQuad) {
  VhudProjection p;
  p.start_frame({0, 0, 0, 1});
  struct Case {
    const char* name;
    std::optional<Mat44> model;
    bool shown;
  };
  // A quad is dropped when one clip plane rejects all four corners. At x = -0.17 with width 0.1
  // the corners lie at -0.22 and -0.12, and the second is still in view, so the quad is kept.
  const std::vector<Case> cases = {
      {"ahead", translation(0, 0, -1), true},
      {"no model matrix", std::nullopt, false},
      {"all corners left of the view", translation(-1, 0, -1), false},
      {"all corners above the view", translation(0, 1, -1), false},
      {"straddles the left edge", translation(-0.17, 0, -1), true},
      {"behind", translation(0, 0, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(p.world2screen_billboard(c.model, 0.1, 0.1).has_value(), c.shown);
  }
}

TEST(Projection, BillboardCornersInOrder) {
  VhudProjection p;
  p.start_frame({0, 0, 0, 1});
  const auto quad = p.world2screen_billboard(translation(0, 0, -1), 0.2, 0.1);
  ASSERT_TRUE(quad);
  // The order is bottom right, bottom left, top left, top right, at half the width and height from
  // the centre: 0.2 by 0.1 gives 0.1 and 0.05.
  const std::array<Vec3, 4> corners{{{0.1, -0.05, -1}, {-0.1, -0.05, -1}, {-0.1, 0.05, -1}, {0.1, 0.05, -1}}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto expected = p.world2screen_point(corners[i]);
    ASSERT_TRUE(expected);
    EXPECT_NEAR((*quad)[i].x, expected->x, 1e-9);
    EXPECT_NEAR((*quad)[i].y, expected->y, 1e-9);
  }
  // The x matches the pixel of (0.1, 0.05, -1) in the world point table, as height does not affect
  // it.
  EXPECT_NEAR((*quad)[0].x, 465.33, 0.01);
  EXPECT_GT((*quad)[0].y, (*quad)[3].y);  // -y in the world is down on the display
}

TEST(Projection, BillboardStraddlingTheEdgeKeepsOutsideCorners) {
  VhudProjection p;
  p.start_frame({0, 0, 0, 1});
  // The left corners at x = -0.22 project to about pixel -201 and the right ones at -0.12 to about
  // 7. Outside corners come back unclamped, so the quad keeps its shape.
  const auto quad = p.world2screen_billboard(translation(-0.17, 0, -1), 0.1, 0.1);
  ASSERT_TRUE(quad);
  EXPECT_LT((*quad)[1].x, 0);  // left corners are past the display's edge
  EXPECT_LT((*quad)[2].x, 0);
  EXPECT_GT((*quad)[0].x, 0);  // right corners are on it
  EXPECT_LT((*quad)[0].x, 640);
}

TEST(Projection, BillboardWithACornerAtZeroWIsNone) {
  VhudProjection p;
  p.start_frame({0, 0, 0, 1});
  // A quad leaning back so its top edge lies in the eye's plane (w = 0) while its bottom edge is
  // in front: no one plane rejects all four corners.
  const Mat44 top_in_eye_plane{1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, -0.05, 0, 0, 0, 1};
  EXPECT_FALSE(p.world2screen_billboard(top_in_eye_plane, 0.1, 0.1));
}

}  // namespace
}  // namespace ostrelws
