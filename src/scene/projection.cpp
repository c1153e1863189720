/*
 * Turns a head rotation and world positions into pixel coordinates, and rejects what falls outside
 * the view. The constructor builds proj_matrix from a checked frustum; start_frame then combines
 * it with the eye offset and head rotation into vp_matrix, which the point and billboard
 * conversions read. start_frame has to run first for a new head pose, or those conversions still
 * use the previous one.
 */
#include "scene/projection.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace ostrelws {

// One bad side replaces all four, so right - left and top - bottom are not zero when
// frustum_matrix divides by them.
Frustum _sanitize_frustum(const Frustum& frustum) {
  const bool finite = std::isfinite(frustum.top) && std::isfinite(frustum.bottom) &&
                      std::isfinite(frustum.left) && std::isfinite(frustum.right);
  if (!finite || !(frustum.top > frustum.bottom) || !(frustum.right > frustum.left)) {
    return VhudProjection::DEFAULT_FRUSTUM;
  }
  return frustum;
}

// Compares against w instead of dividing, so it works before the perspective divide: with w 2 and
// margin 1.1, x may run from -2.2 to 2.2. There is no far-plane bit.
uint32_t _clip_mask_margin(const Vec4& clip, double margin_x, double margin_y) {
  const auto [x, y, z, w] = clip;
  uint32_t mask = 0;
  if (x < -w * margin_x) mask |= 1;
  if (x > w * margin_x) mask |= 2;
  if (y < -w * margin_y) mask |= 4;
  if (y > w * margin_y) mask |= 8;
  if (z < -w) mask |= 16;
  return mask;
}

uint32_t _clip_mask(const Vec4& clip) {
  return _clip_mask_margin(clip, 1.0, 1.0);
}

// The y scale is negative because pixels grow downwards: at 640 x 400, a divided clip position of
// (1, 1) lands on pixel (640, 0). Until start_frame runs, vp_matrix has neither head rotation nor
// eye offset.
VhudProjection::VhudProjection(double width, double height, Frustum frustum)
    : width(width), height(height), view_port{width / 2, -height / 2, width / 2, height / 2} {
  const Frustum f = _sanitize_frustum(frustum);
  proj_matrix = frustum_matrix(f.top, f.bottom, f.left, f.right, NEAR_Z, FAR_Z);
  vp_matrix = proj_matrix;
}

const Mat44& VhudProjection::start_frame(const Quaternion& quat) {
  const double length = std::sqrt(quat[0] * quat[0] + quat[1] * quat[1] + quat[2] * quat[2] + quat[3] * quat[3]);
  Quaternion unit{0.0, 0.0, 0.0, 1.0};
  // quat2mat4 expects unit length; a NaN or near-zero length leaves the identity in place.
  if (std::isfinite(length) && length >= 1e-6) {
    for (std::size_t i = 0; i < 4; ++i) unit[i] = quat[i] / length;
  }
  // The rightmost matrix acts first: rotate into head directions, shift to the display, then
  // project.
  vp_matrix = mul44x44(mul44x44(proj_matrix, EYE_TO_DISPLAY), quat2mat4(unit));
  return vp_matrix;
}

Point2 VhudProjection::_display_point(const Vec4& clip) const {
  return {view_port[2] + clip[0] / clip[3] * view_port[0], view_port[3] + clip[1] / clip[3] * view_port[1]};
}

std::optional<Point2> VhudProjection::world2screen_point(const Vec3& point, double margin_x, double margin_y) const {
  const Vec4 clip = mul44x31(vp_matrix, point);
  // A margin of 0.1 on a 640-pixel width accepts results from -32 to 672. The w test stops an
  // all-zero clip point, which sets no mask bit, before the divide.
  if (_clip_mask_margin(clip, 1.0 + margin_x, 1.0 + margin_y) != 0 || clip[3] == 0.0) return std::nullopt;
  return _display_point(clip);
}

Mat44 VhudProjection::calc_mvp(const std::optional<Mat44>& model, bool no_view_mat) const {
  const Mat44 m = model.value_or(identity44());
  return mul44x44(no_view_mat ? proj_matrix : vp_matrix, m);
}

std::optional<std::array<Point2, 4>> VhudProjection::world2screen_billboard(const std::optional<Mat44>& model,
                                                                            double width, double height) const {
  if (!model) return std::nullopt;
  const double hw = width / 2;
  const double hh = height / 2;
  const std::array<Vec3, 4> corners{{{hw, -hh, 0}, {-hw, -hh, 0}, {-hw, hh, 0}, {hw, hh, 0}}};
  const Mat44 mvp = mul44x44(vp_matrix, *model);
  std::array<Vec4, 4> clips{};
  uint32_t all_outside = ~0u;
  for (std::size_t i = 0; i < 4; ++i) {
    clips[i] = mul44x31(mvp, corners[i]);
    // ANDing keeps only planes that all four corners lie outside: one corner off the left (1) and
    // another off the right (2) give 0, so a sprite wider than the display survives.
    all_outside &= _clip_mask(clips[i]);
  }
  if (all_outside != 0) return std::nullopt;
  std::array<Point2, 4> points{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (clips[i][3] == 0.0) return std::nullopt;
    points[i] = _display_point(clips[i]);
  }
  return points;
}

Mat44 calc_billboard_model_matrix(const Vec3& position) {
  const auto [px, py, pz] = position;
  const Vec3 d{-px, -py, -pz};
  // Shortest rotation of +z onto d, as a quaternion with no z part.
  double x = -d[1];
  double y = d[0];
  double w = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + d[2];
  if (w == 0.0) return identity44();
  const double length = std::sqrt(x * x + y * y + w * w);
  x /= length;
  y /= length;
  w /= length;
  const double q00 = 2 * x * x;
  const double q11 = 2 * y * y;
  const double q01 = 2 * x * y;
  const double q03 = 2 * x * w;
  const double q13 = 2 * y * w;
  const Mat44 rotation{1 - q11, q01, q13, px,
                       q01, 1 - q00, -q03, py,
                       -q13, q03, 1 - (q11 + q00), pz,
                       0, 0, 0, 1};
  // Applied before the facing rotation, the roll turns the sprite's x axis towards (d[1], -d[0],
  // 0). That is parallel to the facing rotation's own axis, so the x axis stays in the world's x-y
  // plane.
  const double roll = std::atan2(d[1], d[0]) - std::numbers::pi / 2;
  const double c = std::cos(roll);
  const double s = std::sin(roll);
  return mul44x44(rotation, {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

}  // namespace ostrelws
