#pragma once
// Row-major matrices of the HUD projection; points are column vectors multiplied from the right.
#include <array>

#include "scene/draw_object.h"

namespace ostrelws {

using Vec3 = std::array<double, 3>;
using Vec4 = std::array<double, 4>;
using Quaternion = std::array<double, 4>;  // x, y, z, w
using Mat33 = std::array<double, 9>;       // entry r, c at 3r + c
using Mat44 = std::array<double, 16>;      // entry r, c at 4r + c; translation in 3, 7, 11

Mat44 identity44();
Mat44 mul44x44(const Mat44& a, const Mat44& b);
// m x (x, y, z, 1), all four results.
Vec4 mul44x31(const Mat44& m, const Vec3& point);
// The inverse of the head's rotation: world directions into head directions.
Mat44 quat2mat4(const Quaternion& q);
Mat44 frustum_matrix(double top, double bottom, double left, double right, double near, double far);

Mat33 _mat3_mul(const Mat33& a, const Mat33& b);
// Homogeneous 2D mapping; the divide is skipped when w is 0 or 1.
Point2 _apply_mat3(const Mat33& m, Point2 p);

}  // namespace ostrelws
