/*
 * Checks the geometry that a snapshot adds for 3D content: mesh triangles projected to display
 * points, their shade, and the placement of 2D objects anchored in the world. The tests put small
 * triangles or anchors one unit from the viewer, where negative z is ahead and positive z is
 * behind, then read the records of a built document. Expected pixels rest on the default view, in
 * which the point straight ahead falls at about (256.94, 204.62).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scene/mesh_normals.h"
#include "snapshot_test_util.h"

namespace ostrelws {
namespace {

using nlohmann::ordered_json;

// With this model matrix the vertex lists can be read directly as world positions.
constexpr std::array<double, 16> IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A small triangle straight ahead, counter-clockwise as the viewer sees it.
const std::vector<double> AHEAD{0, 0, -1, 0.05, 0, -1, 0, 0.05, -1};

// The face normals are computed last, from the mesh's own lists, because the parameters have been
// moved from by then. A mesh changed afterwards would need its normals computed again.
DrawObject& add_mesh(Scene& scene, uint16_t id, std::vector<double> vertices, std::vector<uint16_t> indices) {
  DrawObject& mesh = test::add_object(scene, id, OBJ_TYPE_MESH_3D);
  mesh.model_matrix = IDENTITY;
  mesh.vertices3d = std::move(vertices);
  mesh.indices3d = std::move(indices);
  mesh.mesh_face_normals = compute_mesh_face_normals(*mesh.vertices3d, *mesh.indices3d);
  return mesh;
}

// A sent triangle has seven entries: three points, the shade at index 3, then the three vertex
// indices returned here. A record without triangles gives an empty list.
std::vector<std::vector<int>> triangle_indices(const ordered_json& record) {
  std::vector<std::vector<int>> out;
  if (!record.contains("projectedMeshTriangles")) return out;
  for (const auto& t : record["projectedMeshTriangles"]) out.push_back({t[4], t[5], t[6]});
  return out;
}

struct WindingCase {
  const char* name;
  std::vector<uint16_t> indices;
  std::vector<std::vector<int>> kept;
};

// The opposite winding is tried only when the first pass keeps nothing. In the mixed case the
// first pass finds 0,1,2, so the clockwise 0,2,1 is dropped and not retried.
TEST(SnapshotMesh, KeepsFrontFacesAndRetriesMeshesWoundTheOtherWay) {
  const WindingCase cases[] = {
      {"counter-clockwise: first pass", {0, 1, 2}, {{0, 1, 2}}},
      {"clockwise only: second pass", {0, 2, 1}, {{0, 2, 1}}},
      {"mixed: the first pass keeps its own", {0, 2, 1, 0, 1, 2}, {{0, 1, 2}}},
      {"no indices: vertices three by three", {}, {{0, 1, 2}}},
      {"a vertex past the list drops its triangle", {0, 1, 9, 0, 1, 2}, {{0, 1, 2}}},
  };
  // Index 9 lies past the three vertices of the shared triangle, so only the triangle that names
  // it is lost, not the whole mesh.
  for (const WindingCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppState app;
    add_mesh(app.scene, 5, AHEAD, c.indices);
    EXPECT_EQ(triangle_indices(test::build(app)["objects"]["5"]), c.kept);
  }
}

TEST(SnapshotMesh, TrianglesAreDisplayPointsRelativeToTheViewport) {
  AppState app;
  app.scene.viewport_x = 10;
  app.scene.viewport_y = 20;
  add_mesh(app.scene, 5, AHEAD, {0, 1, 2});
  const ordered_json triangle = test::build(app)["objects"]["5"]["projectedMeshTriangles"][0];
  ASSERT_EQ(triangle.size(), 7u);
  // The viewport origin is subtracted from the display point, so the first vertex should arrive
  // near (246.94, 184.62).
  EXPECT_NEAR(triangle[0][0].get<double>(), 256.94 - 10, 0.01);
  EXPECT_NEAR(triangle[0][1].get<double>(), 204.62 - 20, 0.01);
  EXPECT_EQ(triangle[3], 255);  // no light
}

TEST(SnapshotMesh, SendsAtMost4096Triangles) {
  AppState app;
  std::vector<uint16_t> indices;
  // Every triangle is the same front-facing one, so nothing but the cap can remove any: 904 of the
  // 5000 are cut.
  for (int t = 0; t < 5000; ++t) indices.insert(indices.end(), {0, 1, 2});
  add_mesh(app.scene, 5, AHEAD, indices);
  EXPECT_EQ(test::build(app)["objects"]["5"]["projectedMeshTriangles"].size(), 4096u);
}

TEST(SnapshotMesh, ShadesByTheNamedLight) {
  struct Case {
    const char* name;
    int light_source_id;
    int shade;
  };
  // The triangle faces along z and the light's unit vector has a z part of 0.5, so the shade is
  // half of 255: 127.5, sent as 127. An id of 0 and an id with no object both give full
  // brightness.
  const Case cases[] = {{"light at 60 degrees", 30, 127}, {"no light named", 0, 255}, {"missing light", 31, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState app;
    DrawObject& light = test::add_object(app.scene, 30, OBJ_TYPE_LIGHT_3D);
    light.vertices3d = std::vector<double>{0, 0.8660254, -0.5};
    add_mesh(app.scene, 5, AHEAD, {0, 1, 2}).light_source_id = c.light_source_id;
    EXPECT_EQ(test::build(app)["objects"]["5"]["projectedMeshTriangles"][0][3], c.shade);
  }
}

// When no triangle can be projected, the record may carry a mark that leaves the projection to the
// page. It needs a texture and two coordinates per vertex, so three vertices need 6 numbers and 4
// are too few.
TEST(SnapshotMesh, ATexturedMeshOutOfViewIsLeftToThePage) {
  struct Case {
    const char* name;
    int texture_slot;
    std::size_t uv_floats;
    bool client_project;
  };
  const Case cases[] = {
      {"textured", 3, 6, true},
      {"untextured", SLOT_INVALID, 6, false},
      {"too few texture coordinates", 3, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppState app;
    DrawObject& mesh = add_mesh(app.scene, 5, {0, 0, 1, 0.05, 0, 1, 0, 0.05, 1}, {0, 1, 2});  // behind
    mesh.texture_slot = c.texture_slot;
    mesh.uvs3d = std::vector<double>(c.uv_floats, 0.5);
    const ordered_json record = test::build(app)["objects"]["5"];
    EXPECT_FALSE(record.contains("projectedMeshTriangles"));
    EXPECT_EQ(record.contains("meshClientProject"), c.client_project);
  }
}

// An object with a world vector and what its record should hold: a projected billboard, a mark
// that it is out of view, or neither.
struct AnchorCase {
  const char* name;
  int type;
  std::array<double, 3> vec;
  int vec_type;
  bool sprite;
  bool billboard;
  bool clipped_out;
};

TEST(SnapshotAnchors, WorldAnchored2DObjectsFollowTheirProjection) {
  const AnchorCase cases[] = {
      {"billboard behind the viewer", OBJ_TYPE_RECT, {0, 0, 1}, 2, true, false, true},
      {"billboard ahead", OBJ_TYPE_RECT, {0, 0, -1}, 2, true, true, false},
      {"anchor ahead", OBJ_TYPE_TEXT, {0, 0, -1}, 1, false, false, false},
      {"3D point behind is no 2D object", OBJ_TYPE_POINT_3D, {0, 0, 1}, 1, false, false, false},
      {"vec type 0 is not anchored", OBJ_TYPE_RECT, {0, 0, 1}, 0, false, false, false},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppState app;
    DrawObject& obj = test::add_object(app.scene, 5, c.type);
    // Four different values, so that the checks can tell a replaced field from an untouched one.
    obj.x = 5, obj.y = 6, obj.w = 7, obj.h = 8;
    obj.vec = c.vec;
    obj.vec_type = c.vec_type;
    if (c.sprite) obj.sprite_size = std::array<double, 2>{0.1, 0.1};
    const ordered_json record = test::build(app)["objects"]["5"];

    EXPECT_EQ(record.contains("worldClippedOut"), c.clipped_out);
    EXPECT_EQ(record["projectedBillboard"].is_array(), c.billboard);
    // In these cases the projected point is an array exactly when the vector points ahead.
    const bool ahead = c.vec[2] < 0;
    EXPECT_EQ(record["projectedVec"].is_array(), ahead);
    // A visible billboard overrides the object's own rectangle: x, y, w and h become the box
    // around its projected corners, and 5, 6, 7 and 8 are not used.
    if (c.billboard) {
      std::vector<double> xs, ys;
      for (const auto& corner : record["projectedBillboard"]) xs.push_back(corner[0]), ys.push_back(corner[1]);
      // Corners are sent to a thousandth of a pixel.
      EXPECT_NEAR(record["x"].get<double>(), *std::ranges::min_element(xs), 0.001);
      EXPECT_NEAR(record["y"].get<double>(), *std::ranges::min_element(ys), 0.001);
      // A size is the difference of two rounded corners, so it gets twice the tolerance of a
      // single corner.
      EXPECT_NEAR(record["w"].get<double>(), *std::ranges::max_element(xs) - *std::ranges::min_element(xs), 0.002);
      EXPECT_NEAR(record["h"].get<double>(), *std::ranges::max_element(ys) - *std::ranges::min_element(ys), 0.002);
    } else if (ahead && c.vec_type != 0) {
      // Without a sprite size the object's x and y act as an offset from the projected anchor:
      // 256.94 + 5 and 204.62 + 6. Its width stays as set.
      EXPECT_NEAR(record["x"].get<double>(), 256.94 + 5, 0.01);
      EXPECT_NEAR(record["y"].get<double>(), 204.62 + 6, 0.01);
      EXPECT_EQ(record["w"], 7.0);
    } else {
      // Nothing moves an object that is clipped out, not anchored or not 2D.
      EXPECT_EQ(record["x"], 5.0);
      EXPECT_EQ(record["y"], 6.0);
    }
  }
}

}  // namespace
}  // namespace ostrelws
