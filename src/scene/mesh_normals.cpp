/*
 * Derives one normal per triangle of an indexed mesh from the cross product of two edges, scaled
 * to length 1 unless the triangle has almost no area. The result is a flat list of x, y, z in
 * triangle order. A triangle that refers outside the vertices still gets an entry, so the later
 * ones stay aligned.
 */
#include "scene/mesh_normals.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace ostrelws {

namespace {

constexpr double MIN_NORMAL_LENGTH = 1e-8;

using Vec3 = std::array<double, 3>;

Vec3 vertex_at(const std::vector<double>& vertices, std::size_t offset) {
  return {vertices[offset], vertices[offset + 1], vertices[offset + 2]};
}

}  // namespace

std::vector<double> compute_mesh_face_normals(const std::vector<double>& vertices,
                                              const std::vector<uint16_t>& indices) {
  const std::size_t triangles = indices.size() / 3;
  std::vector<double> normals;
  normals.reserve(triangles * 3);
  for (std::size_t t = 0; t < triangles; ++t) {
    std::array<std::size_t, 3> offsets{};
    bool inside = true;
    for (std::size_t k = 0; k < 3; ++k) {
      offsets[k] = 3 * std::size_t{indices[3 * t + k]};
      // Vertex 4 starts at offset 12 and needs entries 12 to 14, so at least 15 values.
      inside = inside && offsets[k] + 2 < vertices.size();
    }
    if (!inside) {
      normals.insert(normals.end(), {0.0, 0.0, 1.0});
      continue;
    }
    const Vec3 a = vertex_at(vertices, offsets[0]);
    const Vec3 b = vertex_at(vertices, offsets[1]);
    const Vec3 c = vertex_at(vertices, offsets[2]);
    const Vec3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Vec3 v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping two corners flips the sign.
    Vec3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area keeps its near-zero vector, which avoids a division by zero.
    if (length > MIN_NORMAL_LENGTH) {
      for (double& x : n) x /= length;
    }
    normals.insert(normals.end(), n.begin(), n.end());
  }
  return normals;
}

}  // namespace ostrelws
