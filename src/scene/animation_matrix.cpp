// Matrix animators: scale, translate and rotate the 2D transform and the 3D model matrix.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "scene/animation.h"
#include "scene/animation_steps.h"

namespace ostrelws {

namespace {

using Mat3 = std::array<double, 9>;
using Mat4 = std::array<double, 16>;

constexpr Mat3 IDENTITY3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double MIN_SCALE = 1e-9;

// Row-major product of m and n. It is built in a separate array, so callers can assign the result
// over m.
template <std::size_t N>
std::array<double, N * N> multiply(const std::array<double, N * N>& m, const std::array<double, N * N>& n) {
  std::array<double, N * N> out{};
  for (std::size_t r = 0; r < N; ++r) {
    for (std::size_t c = 0; c < N; ++c) {
      double sum = 0.0;
      for (std::size_t k = 0; k < N; ++k) sum += m[r * N + k] * n[k * N + c];
      out[r * N + c] = sum;
    }
  }
  return out;
}

// A negative delta shrinks by its reciprocal; going backward undoes the forward factor.
double scale_factor(const Animator& a) {
  // Delta 2 gives factor 2 and delta -2 gives 0.5; running backward they become 0.5 and 2.
  // MIN_SCALE keeps the divisors above zero.
  double s = a.delta > 0 ? a.delta : a.delta < 0 ? 1.0 / std::max(MIN_SCALE, std::fabs(a.delta)) : 1.0;
  if (a.direction < 0) s = 1.0 / std::max(MIN_SCALE, s);
  return s;
}

double step_angle_rad(const Animator& a) { return a.delta * a.direction * std::numbers::pi / 180.0; }

// The model turns about its own origin: the translation survives the product.
void rotate_model(Mat4& m, const Mat4& rotation) {
  const double tx = m[3], ty = m[7], tz = m[11];
  m = multiply<4>(m, rotation);
  m[3] = tx;
  m[7] = ty;
  m[11] = tz;
  m[15] = 1.0;
}

// Adds `d` to a translation entry; true when the value moved.
bool translate(double& entry, double d) {
  const double old = entry;
  entry += d;
  return entry != old;
}

bool step_2d(const Animator& a, DrawObject& obj) {
  Mat3& m = obj.mat3x3 ? *obj.mat3x3 : obj.mat3x3.emplace(IDENTITY3);
  const double s = scale_factor(a);
  const double cx = obj.w / 2, cy = obj.h / 2;
  const double d = a.delta * a.direction;
  switch (a.animator_type) {
    case 15:
      // The step multiplies on the right, so it acts in the object's own coordinates, before the
      // transform built so far. The translation keeps the centre in place: with w 100 and s 2, cx
      // is 50 and the shift is 50 - 100 = -50, so x 50 stays at 50 while x 0 goes to -50.
      m = multiply<3>(m, {s, 0, cx - s * cx, 0, s, cy - s * cy, 0, 0, 1});
      return true;
    case 16:
      m = multiply<3>(m, {s, 0, cx - s * cx, 0, 1, 0, 0, 0, 1});
      return true;
    case 17:
      m = multiply<3>(m, {1, 0, 0, 0, s, cy - s * cy, 0, 0, 1});
      return true;
    case 18:
      if (obj.model_matrix) {
        // These four entries are the third column, so the model is scaled along its own z axis.
        for (const int i : {2, 6, 10, 14}) (*obj.model_matrix)[i] *= s;
      } else {
        m = multiply<3>(m, {s, 0, cx - s * cx, 0, s, cy - s * cy, 0, 0, 1});
      }
      return true;
    case 19:
      // Adding to the entry directly shifts along the outer axes, unaffected by the rotation and
      // scale already stored.
      if (obj.model_matrix) (*obj.model_matrix)[3] += d;
      return translate(m[2], d);
    default:  // 20
      if (obj.model_matrix) (*obj.model_matrix)[7] += d;
      return translate(m[5], d);
  }
}

bool step_3d(const Animator& a, Mat4& m) {
  const double angle = step_angle_rad(a);
  const double c = std::cos(angle), s = std::sin(angle);
  switch (a.animator_type) {
    case 21:
      m[15] = 1.0;
      return translate(m[11], a.delta * a.direction);
    case 22:
      // Type 22 turns about the y axis, whose row and column stay those of the identity; type 23
      // below turns about the x axis.
      rotate_model(m, {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1});
      return true;
    default:  // 23
      rotate_model(m, {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1});
      return true;
  }
}

bool step_rotate_z(const Animator& a, DrawObject& obj) {
  const double angle = step_angle_rad(a);
  const double c = std::cos(angle), s = std::sin(angle);
  Mat3& m = obj.mat3x3 ? *obj.mat3x3 : obj.mat3x3.emplace(IDENTITY3);
  // Unlike the scale steps, this turns about the coordinate origin and not about the object's
  // centre.
  m = multiply<3>(m, {c, -s, 0, s, c, 0, 0, 0, 1});
  if (obj.model_matrix) rotate_model(*obj.model_matrix, {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  return true;
}

}  // namespace

bool step_matrix_type(Animator& a, DrawObject& obj) {
  // Tested first because 24 lies outside the range of step_2d and yet works without a model
  // matrix, which types 21 to 23 need.
  if (a.animator_type == ANIM_TYPE_MAT_RZ) return step_rotate_z(a, obj);
  if (a.animator_type <= 20) return step_2d(a, obj);
  if (!obj.model_matrix) return false;
  return step_3d(a, *obj.model_matrix);
}

}  // namespace ostrelws
