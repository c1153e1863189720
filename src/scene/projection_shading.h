#pragma once
// Flat Lambert shading of mesh triangles for the HUD.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "scene/projection_math.h"

namespace ostrelws {

// Upper-left 3 x 3 of the model times n; no inverse transpose, no renormalisation.
Vec3 transform_normal_model_to_world(const std::optional<Mat44>& model, const Vec3& normal);

// Whether a clip-space w allows a perspective divide.
bool _safe_perspective_divide_w(double w);

// 0..255: 255 for anything that cannot be lit, 25 for the ambient floor.
int mesh_triangle_shade_255(const std::optional<Mat44>& model, const std::optional<Vec3>& light_position,
                            std::span<const double> normals, std::size_t triangle,
                            std::span<const double> vertices, std::span<const uint16_t> indices, const Mat44& mvp);

}  // namespace ostrelws
