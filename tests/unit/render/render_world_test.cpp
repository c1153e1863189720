// World content: projected points, flat-shaded and textured mesh triangles, 3D lines and
// textured meshes projected here from the document's view-projection.
#include <gtest/gtest.h>

#include "render_test_util.h"
#include "scene/projection.h"

namespace ostrelws::render {
namespace {

// The view-projection of a head looking straight ahead, as a document carries it.
json straight_ahead() {
  VhudProjection projection(640, 400);
  return projection.start_frame({0, 0, 0, 1});
}

RenderSources red_texture() {
  return {nullptr, [](const TextureRequest&) -> std::optional<RgbaImage> {
            return RgbaImage{1, 1, {255, 0, 0, 255}};
          }};
}

TEST(RenderWorld, ProjectedContent) {
  json doc = document({
      object(1, OBJ_POINT_3D, {{"projectedVec", {100, 100}}, {"penSize", 10}, {"color", 0xFFFF0000u}}),
      // A small pen still shows a dot.
      object(2, OBJ_POINT_3D, {{"projectedVec", {150, 100}}, {"penSize", 0}, {"color", 0xFFFF0000u}}),
      object(3, OBJ_MESH_3D, {{"color", 0xFFFFFFFFu},
                              {"projectedMeshTriangles", {{{200, 50}, {300, 50}, {200, 150}, 128, 0, 1, 2},
                                                          {{300, 50}, {300, 150}, {200, 150}, 255, 1, 3, 2}}}}),
      // Lines from the document's view-projection: (0, 0, -1) and (0.1, 0.05, -1) land at
      // about (256.9, 204.6) and (465.3, 102.0).
      object(4, OBJ_LINE_3D, {{"vertices3d", {0, 0, -1, 0.1, 0.05, -1}}, {"penSize", 3}, {"color", 0xFF00FF00u}}),
      // Behind the viewer: not drawn.
      object(5, OBJ_LINE_3D, {{"vertices3d", {0, 0, 1, 0.1, 0.05, 1}}, {"penSize", 3}, {"color", 0xFF0000FFu}}),
      object(6, OBJ_LIGHT_3D, {{"projectedVec", {400, 300}}, {"penSize", 20}}),
      object(7, OBJ_RECT_FILLED, {{"x", 500}, {"y", 300}, {"w", 40}, {"h", 40}, {"worldClippedOut", true}}),
      object(8, OBJ_RECT_FILLED, {{"x", 560}, {"y", 300}, {"w", 40}, {"h", 40}, {"color", 0x00FFFFFFu}}),
  });
  doc["vp_matrix"] = straight_ahead();
  expect_pixels(draw(doc), {
      {"point, centre", 100, 100, RED},
      {"point, radius half the pen", 103, 100, RED},
      {"point, beyond it", 106, 100, BLACK},
      {"point with no pen, a dot", 150, 100, RED, 60},
      {"mesh triangle at shade 128", 220, 70, {128, 128, 128}},
      {"mesh triangle at full shade", 290, 140, WHITE},
      {"beside the mesh", 310, 100, BLACK},
      {"3D line, near its start", 260, 203, GREEN, 40},
      {"3D line, middle", 361, 153, GREEN, 40},
      {"3D line, off the line", 361, 180, BLACK},
      {"a line behind the viewer", 300, 190, BLACK},
      {"lights are not drawn", 400, 300, BLACK},
      {"clipped out of the world", 520, 320, BLACK},
      {"fully transparent colour", 580, 320, BLACK},
  });
}

TEST(RenderWorld, TexturedMeshes) {
  const json uvs = {0, 0, 1, 0, 0, 1};
  json doc = document({
      object(1, OBJ_MESH_3D, {{"textureSlot", 20}, {"textureUrl", "/texture/20/v1"}, {"uvs3d", uvs},
                              {"projectedMeshTriangles", {{{20, 20}, {120, 20}, {20, 120}, 255, 0, 1, 2}}}}),
      object(2, OBJ_MESH_3D, {{"textureSlot", 20}, {"textureUrl", "/texture/20/v1"}, {"uvs3d", uvs},
                              {"projectedMeshTriangles", {{{200, 20}, {300, 20}, {200, 120}, 64, 0, 1, 2}}}}),
      // Left to the page: a triangle straight ahead, 1 m away, from (153, 308) and (361, 308)
      // up to (257, 102).
      object(3, OBJ_MESH_3D, {{"textureSlot", 20}, {"textureUrl", "/texture/20/v1"}, {"uvs3d", uvs},
                              {"vertices3d", {-0.05, -0.05, -1, 0.05, -0.05, -1, 0, 0.05, -1}},
                              {"meshClientProject", true}}),
  });
  doc["vp_matrix"] = straight_ahead();
  expect_pixels(draw(doc, red_texture()), {
      {"textured triangle", 40, 40, RED},
      {"beyond its hypotenuse", 110, 110, BLACK},
      {"shaded towards black", 220, 40, {64, 0, 0}},
      {"projected by the renderer", 257, 250, RED},
      {"outside that triangle", 170, 120, BLACK},
  });
  // Without its picture a textured mesh waits, shaded or not.
  expect_pixels(draw(doc), {{"no picture yet", 40, 40, BLACK}});
}

}  // namespace
}  // namespace ostrelws::render
