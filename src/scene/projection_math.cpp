/*
 * Builds and combines the transforms that the projection and shading code chain together, as pure
 * functions on arrays. Nothing here checks its input: opposite frustum sides must differ and
 * quaternions must have unit length, which VhudProjection sees to before calling.
 */
#include "scene/projection_math.h"

#include <cstddef>

namespace ostrelws {

Mat44 identity44() {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Applied to a point, b acts first and a second, so argument order matters.
Mat44 mul44x44(const Mat44& a, const Mat44& b) {
  Mat44 out{};
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (std::size_t k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      out[4 * r + c] = sum;
    }
  }
  return out;
}

Vec4 mul44x31(const Mat44& m, const Vec3& point) {
  Vec4 out{};
  for (std::size_t r = 0; r < 4; ++r) {
    out[r] = m[4 * r] * point[0] + m[4 * r + 1] * point[1] + m[4 * r + 2] * point[2] + m[4 * r + 3];
  }
  return out;
}

// A 90 degree head turn about z, (0, 0, 0.7071, 0.7071), gives a first row of (0, 1, 0), so world
// +y becomes head +x.
Mat44 quat2mat4(const Quaternion& q) {
  const auto [x, y, z, w] = q;
  return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
          2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
          2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
          0, 0, 0, 1};
}

// At z = -1 the last row gives w = 1, and x = right yields 2 * right * dx - (right + left) * dx =
// 1, the display's edge. Depth -near maps to -w and -far to +w.
Mat44 frustum_matrix(double top, double bottom, double left, double right, double near, double far) {
  const double dx = 1.0 / (right - left);
  const double dy = 1.0 / (top - bottom);
  const double dz = 1.0 / (far - near);
  return {2 * dx, 0, (right + left) * dx, 0,
          0, 2 * dy, (top + bottom) * dy, 0,
          0, 0, -(far + near) * dz, -2 * far * near * dz,
          0, 0, -1, 0};
}

Mat33 _mat3_mul(const Mat33& a, const Mat33& b) {
  Mat33 out{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    }
  }
  return out;
}

Point2 _apply_mat3(const Mat33& m, Point2 p) {
  const double x = m[0] * p.x + m[1] * p.y + m[2];
  const double y = m[3] * p.x + m[4] * p.y + m[5];
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  if (w == 0.0 || w == 1.0) return {x, y};
  return {x / w, y / w};
}

}  // namespace ostrelws
