/*
 * Computes one brightness for a whole triangle from its face normal and the direction to the
 * light. The model matrix takes the normal and the corner nearest the viewer to world space, while
 * mvp serves only to pick that corner and to reject corners at or behind the eye. Bad indices, a
 * missing light and degenerate geometry return full brightness rather than an error.
 */
#include "scene/projection_shading.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrelws {

namespace {

constexpr int FULL_SHADE = 255;
// 255 * 0.1 truncates to 25, so brightness does not jump where the AMBIENT_DIFFUSE limit takes
// over.
constexpr int AMBIENT_SHADE = 25;
constexpr double AMBIENT_DIFFUSE = 0.1;
constexpr double MIN_W = 0.0001;
constexpr double MIN_DENOM = 1e-8;

double dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

Vec3 transform_normal_model_to_world(const std::optional<Mat44>& model, const Vec3& normal) {
  if (!model) return normal;
  const Mat44& m = *model;
  Vec3 out{};
  // The translation column is left out because a normal is a direction. A uniform scale picked up
  // here cancels when the shade divides by denom.
  for (std::size_t r = 0; r < 3; ++r) out[r] = m[4 * r] * normal[0] + m[4 * r + 1] * normal[1] + m[4 * r + 2] * normal[2];
  return out;
}

bool _safe_perspective_divide_w(double w) {
  return std::isfinite(w) && w > MIN_W;
}

int mesh_triangle_shade_255(const std::optional<Mat44>& model, const std::optional<Vec3>& light_position,
                            std::span<const double> normals, std::size_t triangle,
                            std::span<const double> vertices, std::span<const uint16_t> indices, const Mat44& mvp) {
  // Triangle 2, for example, needs nine normal values and index entry 8.
  if (!light_position || normals.size() < 3 * (triangle + 1) || 3 * triangle + 2 >= indices.size()) {
    return FULL_SHADE;
  }
  std::array<Vec3, 3> corners{};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t offset = 3 * std::size_t{indices[3 * triangle + k]};
    if (offset + 2 >= vertices.size()) return FULL_SHADE;
    corners[k] = {vertices[offset], vertices[offset + 1], vertices[offset + 2]};
  }
  const Vec3 n = transform_normal_model_to_world(
      model, {normals[3 * triangle], normals[3 * triangle + 1], normals[3 * triangle + 2]});

  // The vertex nearest the viewer stands for the whole flat-shaded triangle.
  std::size_t nearest = 0;
  double nearest_z = 0.0;
  for (std::size_t k = 0; k < 3; ++k) {
    const Vec4 clip = mul44x31(mvp, corners[k]);
    if (!_safe_perspective_divide_w(clip[3])) return FULL_SHADE;
    // With a frustum_matrix projection, clip z grows with distance ahead; a tie keeps the earlier
    // corner.
    if (k == 0 || clip[2] < nearest_z) {
      nearest = k;
      nearest_z = clip[2];
    }
  }
  const Vec4 p = mul44x31(model.value_or(identity44()), corners[nearest]);
  const Vec3 l{(*light_position)[0] - p[0], (*light_position)[1] - p[1], (*light_position)[2] - p[2]};
  const double denom = std::sqrt(dot(n, n) * dot(l, l));
  // Reached when the normal is degenerate or the light sits on the corner, where no direction
  // exists.
  if (denom < MIN_DENOM) return FULL_SHADE;
  const double diffuse = dot(n, l) / denom;
  // Faces turned away have a negative diffuse and land here too. Further down, 0.5 gives 127, and
  // a NaN fails both comparisons and ends at FULL_SHADE.
  if (diffuse < AMBIENT_DIFFUSE) return AMBIENT_SHADE;
  if (diffuse < 1.0) return std::clamp(static_cast<int>(255.0 * diffuse), 0, 255);
  return FULL_SHADE;
}

}  // namespace ostrelws
