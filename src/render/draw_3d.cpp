// World content, mostly projected by the simulator already: points ("projectedVec"),
// flat-shaded mesh triangles ("projectedMeshTriangles"). 3D lines, and textured meshes
// the simulator could not place ("meshClientProject"), are projected here from the
// document's view-projection, as the page does.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/draw.h"
#include "render/paint.h"
#include "scene/projection.h"

namespace ostrelws::render {
namespace {

constexpr double MIN_DOT = 1.5;
constexpr double MIN_W = 0.0001;
constexpr double SEAM_WIDTH = 0.5;

// Head-locked content is projected without the view: no head rotation, no eye offset.
const Mat44& head_locked_projection() {
  static const VhudProjection projection(HUD_W, HUD_H);
  return projection.proj_matrix;
}

Mat44 mvp_of(const DocObject& o, const Mat4& vp_matrix) {
  const Mat44& base = o.no_view_mat ? head_locked_projection() : vp_matrix;
  return o.model_matrix ? mul44x44(base, *o.model_matrix) : base;
}

Vec4 clip_point(const Mat44& mvp, const std::vector<double>& verts, std::size_t i) {
  return mul44x31(mvp, Vec3{verts[3 * i], verts[3 * i + 1], verts[3 * i + 2]});
}

bool in_front(const Vec4& clip) { return clip[3] > MIN_W; }

// Display pixel of a clip-space point, relative to the viewport's corner.
Point to_screen(const Vec4& clip, const SceneDocument& doc) {
  return {320 + 320 * clip[0] / clip[3] - doc.viewport_x, 200 - 200 * clip[1] / clip[3] - doc.viewport_y};
}

// Triangles of a textured mesh the simulator left to the page: front faces first, and the
// other winding when every visible triangle faced away (a mesh wound the other way).
std::vector<MeshTriangle> client_triangles(const DocObject& o, const SceneDocument& doc) {
  const std::vector<double>& verts = *o.vertices3d;
  std::vector<int64_t> idx;
  if (o.indices3d && !o.indices3d->empty()) {
    idx = *o.indices3d;
  } else {
    for (std::size_t i = 0; i < verts.size() / 3; ++i) idx.push_back(static_cast<int64_t>(i));
  }
  const Mat44 mvp = mvp_of(o, *doc.vp_matrix);
  const auto pass = [&](int sign, int& rejected) {
    std::vector<MeshTriangle> out;
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
      std::array<Vec4, 3> c{};
      bool visible = true;
      uint32_t mask = ~0u;
      for (std::size_t k = 0; k < 3 && visible; ++k) {
        const int64_t v = idx[t + k];
        if (v < 0 || static_cast<std::size_t>(3 * v + 2) >= verts.size()) {
          visible = false;
        } else {
          c[k] = clip_point(mvp, verts, static_cast<std::size_t>(v));
          visible = in_front(c[k]);
          mask &= _clip_mask(c[k]);
        }
      }
      if (!visible || mask != 0) continue;
      const double s = c[0][0] * (c[1][1] - c[2][1]) + c[1][0] * (c[2][1] - c[0][1]) + c[2][0] * (c[0][1] - c[1][1]);
      if (sign * s <= 0) {
        ++rejected;
        continue;
      }
      out.push_back({{to_screen(c[0], doc), to_screen(c[1], doc), to_screen(c[2], doc)},
                     255,
                     {idx[t], idx[t + 1], idx[t + 2]}});
    }
    return out;
  };
  int rejected = 0;
  std::vector<MeshTriangle> front = pass(1, rejected);
  if (!front.empty() || rejected == 0) return front;
  int ignored = 0;
  return pass(-1, ignored);
}

void triangle_path(cairo_t* cr, const MeshTriangle& tri) {
  cairo_new_path(cr);
  cairo_move_to(cr, tri.corners[0].x, tri.corners[0].y);
  cairo_line_to(cr, tri.corners[1].x, tri.corners[1].y);
  cairo_line_to(cr, tri.corners[2].x, tri.corners[2].y);
  cairo_close_path(cr);
}

// The UV of vertex i in texture pixels; NaN when the list does not reach it.
Point uv_of(const std::vector<double>& uvs, int64_t i, double w, double h) {
  const auto at = [&uvs](int64_t k) {
    return k >= 0 && static_cast<std::size_t>(k) < uvs.size() ? uvs[static_cast<std::size_t>(k)] : std::nan("");
  };
  return {at(2 * i) * w, at(2 * i + 1) * h};
}

void textured_triangle(cairo_t* cr, cairo_surface_t* texture, const MeshTriangle& tri, const std::vector<double>& uvs) {
  const double w = cairo_image_surface_get_width(texture);
  const double h = cairo_image_surface_get_height(texture);
  const auto [x0, y0] = tri.corners[0];
  const auto [x1, y1] = tri.corners[1];
  const auto [x2, y2] = tri.corners[2];
  const auto [u0, v0] = uv_of(uvs, tri.indices[0], w, h);
  const auto [u1, v1] = uv_of(uvs, tri.indices[1], w, h);
  const auto [u2, v2] = uv_of(uvs, tri.indices[2], w, h);
  const double det = (u1 - u0) * (v2 - v0) - (u2 - u0) * (v1 - v0);
  if (det == 0) return;
  const double a = ((x1 - x0) * (v2 - v0) - (x2 - x0) * (v1 - v0)) / det;
  const double b = ((y1 - y0) * (v2 - v0) - (y2 - y0) * (v1 - v0)) / det;
  const double c = ((x2 - x0) * (u1 - u0) - (x1 - x0) * (u2 - u0)) / det;
  const double d = ((y2 - y0) * (u1 - u0) - (y1 - y0) * (u2 - u0)) / det;
  cairo_save(cr);
  triangle_path(cr, tri);
  cairo_clip(cr);
  cairo_save(cr);
  if (canvas_transform(cr, a, b, c, d, x0 - a * u0 - c * v0, y0 - b * u0 - d * v0)) {
    canvas_draw_image(cr, texture, 0, 0, w, h, 0, 0, w, h, 1.0);
  }
  cairo_restore(cr);
  // Black is see-through on the glasses, so darkening towards black is the shade.
  if (tri.shade < 255) {
    triangle_path(cr, tri);
    cairo_set_source_rgba(cr, 0, 0, 0, 1 - tri.shade / 255.0);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace

void draw_point3d(cairo_t* cr, const DocObject& o) {
  if (!o.projected_vec) return;
  cairo_new_path(cr);
  const double r = std::max(MIN_DOT, o.pen_size / 2);
  canvas_ellipse(cr, o.projected_vec->x, o.projected_vec->y, r, r, 0, 2 * std::numbers::pi, false);
  set_argb(cr, o.color);
  cairo_fill(cr);
}

// Segments between vertices: index pairs when given, else one line through them all.
void draw_line3d(cairo_t* cr, const DocObject& o, const SceneDocument& doc) {
  if (!o.vertices3d || o.vertices3d->size() < 6 || !doc.vp_matrix) return;
  const std::vector<double>& verts = *o.vertices3d;
  const Mat44 mvp = mvp_of(o, *doc.vp_matrix);
  const std::vector<int64_t>* idx = o.indices3d && o.indices3d->size() >= 2 ? &*o.indices3d : nullptr;
  // As the page counts them: a vertex list that is not whole triples still gives its last pair a try.
  const double n = idx ? static_cast<double>(idx->size() / 2) : static_cast<double>(verts.size()) / 3 - 1;
  use_pen(cr, o);
  cairo_new_path(cr);
  for (std::size_t k = 0; static_cast<double>(k) < n; ++k) {
    const int64_t i = idx ? (*idx)[2 * k] : static_cast<int64_t>(k);
    const int64_t j = idx ? (*idx)[2 * k + 1] : static_cast<int64_t>(k + 1);
    if (i < 0 || j < 0 || static_cast<std::size_t>(3 * std::max(i, j) + 2) >= verts.size()) continue;
    const Vec4 c0 = clip_point(mvp, verts, static_cast<std::size_t>(i));
    const Vec4 c1 = clip_point(mvp, verts, static_cast<std::size_t>(j));
    if (!in_front(c0) || !in_front(c1) || (_clip_mask(c0) & _clip_mask(c1)) != 0) continue;
    const Point s0 = to_screen(c0, doc);
    const Point s1 = to_screen(c1, doc);
    cairo_move_to(cr, s0.x, s0.y);
    cairo_line_to(cr, s1.x, s1.y);
  }
  set_argb(cr, o.color);
  cairo_stroke(cr);
}

void draw_mesh(cairo_t* cr, const DocObject& o, cairo_surface_t* texture, const SceneDocument& doc) {
  std::vector<MeshTriangle> projected;
  const std::vector<MeshTriangle>* tris = o.mesh_triangles ? &*o.mesh_triangles : nullptr;
  if (!tris && o.mesh_client_project && o.vertices3d && doc.vp_matrix) {
    projected = client_triangles(o, doc);
    tris = &projected;
  }
  if (!tris) return;
  const std::vector<double>* uvs = texture && o.uvs3d ? &*o.uvs3d : nullptr;
  for (const MeshTriangle& tri : *tris) {
    if (uvs) {
      textured_triangle(cr, texture, tri, *uvs);
      continue;
    }
    triangle_path(cr, tri);
    set_argb(cr, shaded(o.color, tri.shade));
    cairo_fill_preserve(cr);
    // A hairline of the same colour hides the seams between neighbouring triangles.
    cairo_set_line_width(cr, SEAM_WIDTH);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_stroke(cr);
  }
}

}  // namespace ostrelws::render
