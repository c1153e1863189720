/*
 * Computes one normal per triangle from flat lists of coordinates and indices, and checks
 * direction, length and incomplete input. The order of the corners decides which side a triangle
 * faces.
 */
#include "scene/mesh_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ostrelws {
namespace {

TEST(MeshFaceNormals, OnePerWholeTriangle) {
  const std::vector<double> square = {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0};
  struct Case {
    const char* name;
    std::vector<double> vertices;
    std::vector<uint16_t> indices;
    std::vector<double> normals;
  };
  const std::vector<Case> cases = {
      {"counter-clockwise in xy faces +z, normalised", square, {0, 1, 2}, {0, 0, 1}},
      {"clockwise faces -z", square, {0, 2, 1}, {0, 0, -1}},
      {"two triangles, a trailing partial one ignored", square, {0, 1, 2, 1, 3, 2, 0, 1}, {0, 0, 1, 0, 0, 1}},
      {"tilted", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 2}, {0, -1, 0}},
      {"an index past the vertices", square, {0, 1, 4}, {0, 0, 1}},
      {"a vertex cut short at the end of the list", {0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2}, {0, 0, 1}},
      {"degenerate keeps its tiny unnormalised normal", {0, 0, 0, 1e-5, 0, 0, 0, 1e-5, 0}, {0, 1, 2}, {0, 0, 1e-10}},
      {"no indices", square, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto normals = compute_mesh_face_normals(c.vertices, c.indices);
    // Has to stop the test on a mismatch, since the loop below indexes both lists.
    ASSERT_EQ(normals.size(), c.normals.size());
    // The tolerance is far below 1e-10, so the degenerate row can tell its tiny normal from zero.
    for (size_t i = 0; i < normals.size(); ++i) EXPECT_NEAR(normals[i], c.normals[i], 1e-15) << i;
  }
}

TEST(MeshFaceNormals, NormalisedLengthIsOne) {
  // The edges (3, -3, -2.5) and (-3, 5, -2) have the cross product (18.5, 13.5, 6), about 23.7
  // long before it is normalised.
  const auto n = compute_mesh_face_normals({1, 2, 3, 4, -1, 0.5, -2, 7, 1}, {0, 1, 2});
  ASSERT_EQ(n.size(), 3u);
  EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-12);
}

}  // namespace
}  // namespace ostrelws
