#pragma once
// MESH_3D objects pre-projected to display triangles for the page, flat-shaded by
// their light.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "scene/draw_object.h"
#include "scene/projection.h"

namespace ostrelws {

// Bounds the per-frame work of one mesh.
inline constexpr std::size_t MESH_TRIANGLE_CAP = 4096;

struct MeshTriangle {
  std::array<Point2, 3> corners;  // display pixels relative to the viewport
  int shade = 255;
  std::array<uint16_t, 3> indices;  // vertex numbers as stored in indices3d
};

struct MeshProjection {
  std::vector<MeshTriangle> triangles;
  // No triangle survived but the page can project the textured mesh itself.
  bool client_project = false;
};

// Nothing for a mesh without vertices or model matrix. Triangles facing away in the
// first pass are retried with the opposite winding, for meshes wound the other way.
MeshProjection project_mesh(const DrawObject& obj, const VhudProjection& projection, Point2 origin,
                            const std::optional<Vec3>& light_position);

}  // namespace ostrelws
