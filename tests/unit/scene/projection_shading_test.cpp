#include "scene/projection_shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "projection_test_util.h"
#include "scene/mesh_normals.h"
#include "scene/projection.h"

namespace ostrelws {
namespace {

using test::INF;
using test::NaN;
using test::translation;

TEST(MeshShading, NormalToWorld) {
  const Mat44 turn_and_move{0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 2, 7, 0, 0, 0, 1};
  EXPECT_EQ(transform_normal_model_to_world(turn_and_move, {1, 0, 1}), (Vec3{0, 1, 2}));
  EXPECT_EQ(transform_normal_model_to_world(std::nullopt, {0.3, 0.4, 0.5}), (Vec3{0.3, 0.4, 0.5}));
}

TEST(MeshShading, SafePerspectiveDivide) {
  struct Case {
    double w;
    bool safe;
  };
  const std::vector<Case> cases = {
      {1, true}, {0.001, true}, {0.0001, false}, {0, false}, {-1, false}, {NaN, false}, {INF, false}};
  for (const auto& c : cases) EXPECT_EQ(_safe_perspective_divide_w(c.w), c.safe) << c.w;
}

// One triangle in the xy plane facing +z, one metre ahead of the viewer.
struct Lit {
  std::vector<double> vertices{-0.1, -0.1, 0, 0.1, -0.1, 0, 0, 0.1, 0};
  std::vector<uint16_t> indices{0, 1, 2};
  std::vector<double> normals = compute_mesh_face_normals(vertices, indices);
  Mat44 model = translation(0, 0, -1);
  Mat44 mvp = VhudProjection().calc_mvp(model, false);
};

// A light at the given angle from the triangle's normal, seen from its nearest vertex.
Vec3 light_at_degrees(double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {-0.1 + 2 * std::sin(a), -0.1, -1 + 2 * std::cos(a)};
}

TEST(MeshShading, Lambert) {
  const Lit lit;
  ASSERT_EQ(lit.normals, (std::vector<double>{0, 0, 1}));
  struct Case {
    const char* name;
    std::optional<Vec3> light;
    int shade;
  };
  const std::vector<Case> cases = {
      {"head-on", light_at_degrees(0), 255},
      {"60 degrees", light_at_degrees(60), 127},
      {"45 degrees", light_at_degrees(45), 180},
      {"84 degrees is just above the floor", light_at_degrees(84), 26},
      {"85 degrees is the ambient floor", light_at_degrees(85), 25},
      {"from behind", light_at_degrees(150), 25},
      {"no light", std::nullopt, 255},
      {"light on the nearest vertex", Vec3{-0.1, -0.1, -1}, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mesh_triangle_shade_255(lit.model, c.light, lit.normals, 0, lit.vertices, lit.indices, lit.mvp),
              c.shade);
  }
}

TEST(MeshShading, NormalAndLightFollowTheModel) {
  const Lit lit;
  // Turned half a turn about y, the triangle faces -z, away from a light in front of it.
  const Mat44 half_turn{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, 0, 1};
  const Mat44 mvp = VhudProjection().calc_mvp(half_turn, false);
  EXPECT_EQ(mesh_triangle_shade_255(half_turn, Vec3{0, 0, 0}, lit.normals, 0, lit.vertices, lit.indices, mvp), 25);
  // Equal depths keep the first vertex, now at (0.1, -0.1, -1).
  EXPECT_EQ(mesh_triangle_shade_255(half_turn, Vec3{0.1, -0.1, -3}, lit.normals, 0, lit.vertices, lit.indices, mvp),
            255);
  // The mvp only picks the vertex; without a model the vertex and normal are taken as world values.
  const Vec3 light{0.9, -0.1, 1};
  EXPECT_EQ(mesh_triangle_shade_255(lit.model, light, lit.normals, 0, lit.vertices, lit.indices, lit.mvp), 228);
  EXPECT_EQ(mesh_triangle_shade_255(std::nullopt, light, lit.normals, 0, lit.vertices, lit.indices, lit.mvp), 180);
}

TEST(MeshShading, NearestVertexStandsForTheTriangle) {
  // Tilted so vertex 1 is nearest the viewer; a light just off it, along the normal, is head-on.
  const std::vector<double> vertices{0, 0, -2, 0.5, 0, -1, 0, 0.5, -2};
  const std::vector<uint16_t> indices{0, 1, 2};
  const auto normals = compute_mesh_face_normals(vertices, indices);
  const Vec3 light{0.5 + normals[0], normals[1], -1 + normals[2]};
  const Mat44 mvp = VhudProjection().calc_mvp(std::nullopt, false);
  EXPECT_EQ(mesh_triangle_shade_255(std::nullopt, light, normals, 0, vertices, indices, mvp), 255);
  // Seen from the far vertex 0 the same light is off the normal.
  const Vec3 from_far{normals[0], normals[1], -2 + normals[2]};
  EXPECT_LT(mesh_triangle_shade_255(std::nullopt, from_far, normals, 0, vertices, indices, mvp), 255);
}

TEST(MeshShading, FullShadeForWhatCannotBeLit) {
  const Lit lit;
  const Vec3 light = light_at_degrees(60);
  const std::vector<double> zero_normal{0, 0, 0};
  const std::vector<uint16_t> past_vertices{0, 1, 3};
  const Mat44 behind = VhudProjection().calc_mvp(translation(0, 0, 1), false);
  const Mat44 nan_mvp{NaN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, NaN};
  struct Case {
    const char* name;
    std::vector<double> normals;
    std::size_t triangle;
    std::vector<uint16_t> indices;
    Mat44 mvp;
  };
  const std::vector<Case> cases = {
      {"no normals", {}, 0, lit.indices, lit.mvp},
      {"too few normals for the triangle", lit.normals, 1, {0, 1, 2, 0, 1, 2}, lit.mvp},
      {"triangle past the indices", {0, 0, 1, 0, 0, 1}, 1, lit.indices, lit.mvp},
      {"a partial triangle", {0, 0, 1, 0, 0, 1}, 1, {0, 1, 2, 0, 1}, lit.mvp},
      {"an index past the vertices", lit.normals, 0, past_vertices, lit.mvp},
      {"behind the viewer", lit.normals, 0, lit.indices, behind},
      {"w not finite", lit.normals, 0, lit.indices, nan_mvp},
      {"zero normal", zero_normal, 0, lit.indices, lit.mvp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mesh_triangle_shade_255(lit.model, light, c.normals, c.triangle, lit.vertices, c.indices, c.mvp), 255);
  }
}

TEST(MeshShading, FaceNormalOfTheUnitTriangle) {
  EXPECT_EQ(compute_mesh_face_normals({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}), (std::vector<double>{0, 0, 1}));
}

}  // namespace
}  // namespace ostrelws
