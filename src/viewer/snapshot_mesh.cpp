/*
 * Takes a mesh from model vertices through clip space to shaded display triangles. project_mesh
 * picks the indices, limits the triangle count and builds the matrix, then lets run_pass cull and
 * project the same triangles once or twice. When nothing is left, it decides whether the page gets
 * the raw textured mesh to project.
 */
#include "viewer/snapshot_mesh.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "protocol/vocabulary.h"
#include "scene/projection_shading.h"

namespace ostrelws {

namespace {

// Only views: the object's vectors and the sequential index list must outlive it.
struct MeshInput {
  std::span<const double> vertices;
  std::span<const uint16_t> indices;
  std::span<const double> normals;
  Mat44 mvp;
};

// front_rejects counts triangles dropped for their winding or for zero area, not those clipped or
// with bad indices.
struct PassResult {
  std::vector<MeshTriangle> kept;
  int front_rejects = 0;
};

// Pass 0 keeps counter-clockwise triangles in clip space, pass 1 clockwise ones.
PassResult run_pass(int pass, std::size_t count, const MeshInput& mesh, const DrawObject& obj,
                    const VhudProjection& projection, Point2 origin, const std::optional<Vec3>& light) {
  PassResult result;
  for (std::size_t t = 0; t < count; ++t) {
    std::array<Vec4, 3> clip{};
    std::array<uint16_t, 3> corner_ids{};
    // Starts with all bits set and is ANDed with each corner's mask, so a bit survives only if all
    // three corners have it. Masks 1, 3, 1 leave 1 and drop the triangle; 1, 2, 0 leave 0 and keep
    // it.
    uint32_t outside_all = ~0u;
    bool dropped = false;
    for (std::size_t k = 0; k < 3 && !dropped; ++k) {
      const uint16_t v = mesh.indices[3 * t + k];
      // Vertex v ends at float 3v + 2. With 9 floats, v = 2 reads up to 8 and passes, while v = 3
      // would need 11 and drops the triangle.
      if (3 * std::size_t{v} + 2 >= mesh.vertices.size()) {
        dropped = true;
        break;
      }
      corner_ids[k] = v;
      clip[k] = mul44x31(mesh.mvp, {mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]});
      // Also drops a NaN w, which would otherwise reach the page as a corner at 0, 0.
      if (!(clip[k][3] > 0.0001)) dropped = true;
      outside_all &= _clip_mask(clip[k]);
    }
    if (dropped || outside_all != 0) continue;

    // Twice the signed area over clip x and y, before division by w. Corners (0,0), (1,0), (0,1)
    // give 1, which is counter-clockwise.
    const double s = clip[0][0] * (clip[1][1] - clip[2][1]) + clip[1][0] * (clip[2][1] - clip[0][1]) +
                     clip[2][0] * (clip[0][1] - clip[1][1]);
    // The negated test also skips a NaN area, which is not counted as a reject.
    if (pass == 0 && !(s > 0)) {
      if (s <= 0) ++result.front_rejects;
      continue;
    }
    if (pass == 1 && !(s < 0)) continue;

    MeshTriangle triangle{.corners = {}, .shade = 255, .indices = corner_ids};
    for (std::size_t k = 0; k < 3; ++k) {
      const Point2 display = projection._display_point(clip[k]);
      triangle.corners[k] = {display.x - origin.x, display.y - origin.y};
    }
    triangle.shade =
        mesh_triangle_shade_255(obj.model_matrix, light, mesh.normals, t, mesh.vertices, mesh.indices, mesh.mvp);
    result.kept.push_back(triangle);
  }
  return result;
}

// Requires three vertices and two UV floats per vertex: 9 vertex floats need at least 6 UV floats.
// The caller must have checked that vertices3d is set.
bool is_textured_for_client(const DrawObject& obj) {
  const std::size_t vertex_floats = obj.vertices3d->size();
  const std::size_t uv_floats = obj.uvs3d ? obj.uvs3d->size() : 0;
  return obj.texture_slot != SLOT_INVALID && uv_floats >= vertex_floats / 3 * 2 && vertex_floats >= 9;
}

}  // namespace

MeshProjection project_mesh(const DrawObject& obj, const VhudProjection& projection, Point2 origin,
                            const std::optional<Vec3>& light_position) {
  MeshProjection result;
  if (!obj.vertices3d || obj.vertices3d->empty() || !obj.model_matrix) return result;

  const std::vector<double>& vertices = *obj.vertices3d;
  // Without indices the vertices are taken three by three; only what the cap can reach is numbered.
  std::vector<uint16_t> sequential;
  std::span<const uint16_t> indices;
  if (obj.indices3d && !obj.indices3d->empty()) {
    indices = *obj.indices3d;
  } else {
    // At most 4096 * 3 = 12288 numbers, so the uint16_t sequence cannot wrap.
    sequential.resize(std::min(vertices.size() / 3, MESH_TRIANGLE_CAP * 3));
    std::iota(sequential.begin(), sequential.end(), uint16_t{0});
    indices = sequential;
  }
  const std::span<const double> normals =
      obj.mesh_face_normals ? std::span<const double>(*obj.mesh_face_normals) : std::span<const double>();
  const MeshInput mesh{vertices, indices, normals, projection.calc_mvp(obj.model_matrix, obj.no_view_mat)};
  const std::size_t count = std::min(indices.size() / 3, MESH_TRIANGLE_CAP);

  PassResult pass = run_pass(0, count, mesh, obj, projection, origin, light_position);
  // One kept triangle is enough to prevent the retry; otherwise a mesh with normal winding could
  // show its back faces too.
  if (pass.kept.empty() && pass.front_rejects > 0) {
    pass = run_pass(1, count, mesh, obj, projection, origin, light_position);
  }
  result.triangles = std::move(pass.kept);
  result.client_project = result.triangles.empty() && is_textured_for_client(obj);
  return result;
}

}  // namespace ostrelws
