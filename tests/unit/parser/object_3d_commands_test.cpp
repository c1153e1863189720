/*
 * Drives the matrix, vector and geometry commands through StreamParser and checks the fields they
 * leave on one DrawObject. Each test adds the object to a Glasses fixture, feeds encoded commands
 * and reads the object through a reference that sees later feeds. Where a set_xy follows in the
 * same feed, its x value shows that the parser stepped over the right number of bytes. Several
 * tests set up earlier state first, to show what the next command clears or keeps.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "parser/cache_active.h"
#include "glasses_fixture.h"
#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "scene/mesh_normals.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

using namespace phone;
using M3 = std::array<double, 9>;

using test::ID;
constexpr uint8_t FLAGS_3x3 = 0;
constexpr uint8_t FLAGS_4x4 = MAT_FLAG_4x4;
constexpr M3 IDENTITY3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

using test::Glasses;

TEST(MatrixCommand, BuildsTheMatrixTheViewerDraws) {
  struct Case {
    const char* name;
    Bytes command;
    std::optional<M3> mat3x3;
    bool model_matrix;
    bool no_view_mat;
  };
  // Mask bit n says that element n is sent, and elements not sent keep their identity value:
  // 0x0024 puts 7 and 9 into elements 2 and 5. Reducing a 4x4 to 3x3 depends on where its
  // translation is. In the 0x3009 row elements 12 and 13 hold 30 and 40 against 1 in element 3, so
  // it reads as column-major; in the 0x10AA row elements 3 and 7 hold 30 and 40 against 7 in
  // element 12, so it reads as row-major.
  const std::vector<Case> cases = {
      {"3x3 translation only", set_matrix(ID, FLAGS_3x3, 0x0024, {7, 9}), M3{1, 0, 7, 0, 1, 9, 0, 0, 1}, false, false},
      {"3x3 ignores mask bits from 9 on", set_matrix(ID, FLAGS_3x3, 0xFE01, {2}), M3{2, 0, 0, 0, 1, 0, 0, 0, 1}, false,
       false},
      {"3x3 without the view matrix", set_matrix(ID, MAT_FLAG_NO_VIEW_MAT | MAT_FLAG_AFFINE, 0, {}), IDENTITY3, false,
       true},
      {"4x4 with only 12 and 13 sent is column-major", set_matrix(ID, FLAGS_4x4, 0x3000, {5, 6}),
       M3{1, 0, 5, 0, 1, 6, 0, 0, 1}, true, false},
      {"4x4 with a zero translation sent in 12 and 13 is column-major", set_matrix(ID, FLAGS_4x4, 0x3002, {2, 0, 0}),
       M3{1, 0, 0, 2, 1, 0, 0, 0, 1}, true, false},
      {"4x4 row-major translation", set_matrix(ID, FLAGS_4x4, 0x0088, {5, 6}), M3{1, 0, 5, 0, 1, 6, 0, 0, 1}, true,
       false},
      {"4x4 with the larger translation in 12 and 13", set_matrix(ID, FLAGS_4x4, 0x3009, {2, 1, 30, 40}),
       M3{2, 0, 30, 0, 1, 40, 0, 0, 1}, true, false},
      {"4x4 with the larger translation in 3 and 7", set_matrix(ID, FLAGS_4x4, 0x10AA, {3, 30, 4, 40, 7}),
       M3{1, 3, 30, 0, 4, 40, 0, 0, 1}, true, false},
      {"4x4 wins over the texture flag", set_matrix(ID, FLAGS_4x4 | MAT_FLAG_TEXTURE_MAT, 0x0008, {5}),
       M3{1, 0, 5, 0, 1, 0, 0, 0, 1}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Glasses g;
    const DrawObject& o = g.add(OBJ_TYPE_MESH_3D);
    g.parser.feed(concat({c.command, set_xy(ID, 1, 1)}));
    EXPECT_EQ(o.mat3x3, c.mat3x3);
    EXPECT_EQ(o.model_matrix.has_value(), c.model_matrix);
    EXPECT_EQ(o.no_view_mat, c.no_view_mat);
    EXPECT_FALSE(o.texture_mat3x3);
    EXPECT_EQ(o.x, 1.0);  // the command's length agreed with its mask
  }
}

TEST(MatrixCommand, FourByFourKeepsEveryElement) {
  Glasses g;
  const DrawObject& o = g.add(OBJ_TYPE_MESH_3D);
  // Mask 0x8001 sends elements 0 and 15; the model matrix keeps them at those positions and fills
  // the rest from the identity.
  g.parser.feed(set_matrix(ID, FLAGS_4x4, 0x8001, {2, 9}));
  const std::array<double, 16> expected = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 9};
  EXPECT_EQ(o.model_matrix, expected);
}

TEST(MatrixCommand, ThreeByThreeDropsAnEarlierModelMatrix) {
  Glasses g;
  const DrawObject& o = g.add(OBJ_TYPE_MESH_3D);
  g.parser.feed(set_matrix(ID, FLAGS_4x4 | MAT_FLAG_NO_VIEW_MAT, 0x0008, {5}));
  EXPECT_TRUE(o.no_view_mat);
  // Mask 0 with no values is a complete 3x3 command: it resets to the identity instead of leaving
  // the old matrix in place.
  g.parser.feed(set_matrix(ID, FLAGS_3x3, 0, {}));
  EXPECT_FALSE(o.model_matrix);
  EXPECT_FALSE(o.no_view_mat);
  EXPECT_EQ(o.mat3x3, IDENTITY3);
}

TEST(MatrixCommand, TextureFormAlsoTransformsPolygonsAndPaths) {
  struct Case {
    int type;
    bool sets_mat3x3;
  };
  const std::vector<Case> cases = {{OBJ_TYPE_PATH, true},       {OBJ_TYPE_POLY_TRI, true}, {OBJ_TYPE_POLY_STRIP, true},
                                   {OBJ_TYPE_POLY_FAN, true},   {OBJ_TYPE_RECT, false},    {OBJ_TYPE_MESH_3D, false}};
  const M3 scaled = {0.5, 0, 0, 0, 0.25, 0, 0, 0, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Glasses g;
    const DrawObject& o = g.add(c.type);
    // Gives the object a 4x4 matrix and the no-view flag first, so the checks below can tell
    // untouched state from defaults. For a rectangle or 3D mesh, mat3x3 must still hold this
    // translation of 5 afterwards.
    g.parser.feed(set_matrix(ID, FLAGS_4x4 | MAT_FLAG_NO_VIEW_MAT, 0x0008, {5}));
    const auto before = o.mat3x3;
    g.parser.feed(set_matrix(ID, MAT_FLAG_TEXTURE_MAT, 0x0011, {0.5, 0.25}));
    EXPECT_EQ(o.texture_mat3x3, scaled);
    EXPECT_EQ(o.mat3x3, c.sets_mat3x3 ? std::optional<M3>(scaled) : before);
    EXPECT_TRUE(o.model_matrix);  // the texture form changes nothing else
    EXPECT_TRUE(o.no_view_mat);
  }
}

TEST(VecCommand, SpriteSizeOnlyForBillboards) {
  Glasses g;
  const DrawObject& o = g.add(OBJ_TYPE_POINT_3D);
  g.parser.feed(set_vec(ID, 2, 1.5f, -2, 3, 40, 20));
  EXPECT_EQ(o.vec, (std::array<double, 3>{1.5, -2, 3}));
  EXPECT_EQ(o.vec_type, 2);
  EXPECT_EQ(o.sprite_size, (std::array<double, 2>{40, 20}));
  // Type 1 carries no size floats, so its command is 8 bytes shorter than type 2's, and the
  // billboard's earlier size must be dropped.
  g.parser.feed(concat({set_vec(ID, 1, 0, 0, 1), set_xy(ID, 1, 1)}));
  EXPECT_EQ(o.vec, (std::array<double, 3>{0, 0, 1}));
  EXPECT_EQ(o.vec_type, 1);
  EXPECT_FALSE(o.sprite_size);
  EXPECT_EQ(o.x, 1.0);
}

const std::vector<float> TRIANGLE = {0, 0, 0, 1, 0, 0, 0, 1, 0};

TEST(GeometryCommand, InlineMeshReplacesTheObjectsMesh) {
  struct Case {
    const char* name;
    Bytes data;
    size_t vertices, uvs, indices;
  };
  // The data is 4 header bytes, 36 of vertices, 24 of UVs and 6 of indices, with no CRC at the
  // end. Cutting 3 bytes leaves one whole index and half of another, which is dropped; keeping 4 +
  // 4 * 7 bytes leaves 7 floats and nothing for the other lists.
  const Bytes full = geometry_data(TRIANGLE, {0, 0, 1, 0, 0, 1}, {0, 1, 2});
  const std::vector<Case> cases = {
      {"vertices, UVs and indices", full, 9, 6, 3},
      {"no UVs", geometry_data(TRIANGLE, {}, {0, 1, 2}), 9, 0, 3},
      {"no indices", geometry_data(TRIANGLE, {0, 0, 1, 0, 0, 1}, {}), 9, 6, 0},
      {"counts larger than the data", Bytes(full.begin(), full.end() - 3), 9, 6, 1},
      {"cut inside the vertices", Bytes(full.begin(), full.begin() + 4 + 4 * 7), 7, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Glasses g;
    DrawObject& o = g.add(OBJ_TYPE_MESH_3D);
    // The old mesh has different values plus UVs and indices, so anything left over from it would
    // show up where the new data has none.
    bind_geometry(o, Geometry{.vertices = {9, 9, 9, 8, 8, 8, 7, 7, 7}, .indices = {{0, 1, 2}}, .uvs = {{1, 1}}});
    g.parser.feed(concat({set_geometry(ID, 42, c.data), set_xy(ID, 1, 1)}));
    EXPECT_EQ(o.light_source_id, 42);
    ASSERT_TRUE(o.vertices3d);
    EXPECT_EQ(o.vertices3d->size(), c.vertices);
    EXPECT_EQ(o.uvs3d ? o.uvs3d->size() : 0, c.uvs);
    EXPECT_EQ(o.indices3d ? o.indices3d->size() : 0, c.indices);
    // Face normals depend on vertices and indices, so they are rebuilt when the new mesh has
    // indices and cleared when it has none; the old ones would no longer match.
    if (c.indices > 0) {
      EXPECT_EQ((*o.vertices3d)[3], 1.0);
      EXPECT_EQ(o.mesh_face_normals, compute_mesh_face_normals(*o.vertices3d, *o.indices3d));
    } else {
      EXPECT_FALSE(o.mesh_face_normals);
    }
    EXPECT_EQ(o.x, 1.0);
  }
}

TEST(GeometryCommand, WithoutInlineDataOnlyTheLightChanges) {
  Glasses g;
  DrawObject& o = g.add(OBJ_TYPE_MESH_3D);
  const Geometry cached{.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0}, .indices = {{0, 1, 2}}, .uvs = std::nullopt};
  bind_geometry(o, cached);
  const auto normals = o.mesh_face_normals;
  g.parser.feed(set_geometry(ID, 17, {}));
  EXPECT_EQ(o.light_source_id, 17);
  EXPECT_EQ(o.vertices3d, cached.vertices);
  EXPECT_EQ(o.indices3d, cached.indices);
  EXPECT_EQ(o.mesh_face_normals, normals);
  EXPECT_EQ(g.scene._dbg.pending_buf_len, 0);
}

}  // namespace
}  // namespace ostrelws
