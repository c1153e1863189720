// Flat shapes: rectangles, ellipses, arcs and point lists.
//
// The page's reading of the glasses' geometry, where the protocol leaves it open: a
// rectangle's (x, y) is its top-left corner; an ellipse or arc is centred on (x, y) with
// radii rx, ry (ry 0: a circle); arc angles are degrees, 0 at 3 o'clock, growing
// clockwise; point lists are relative to (x, y). Outlines are drawn inside the shape, so a
// 10 x 10 box with a 2-pixel pen covers exactly 10 x 10 pixels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "render/draw.h"
#include "render/paint.h"

namespace ostrelws::render {
namespace {

using Mode = PathBatch::Mode;

constexpr double DEG = std::numbers::pi / 180;
constexpr double FULL_TURN = 2 * std::numbers::pi;

bool opaque(const DocObject& o) { return (o.color >> 24) == 0xFF; }

enum class Begun { batched, alone, nothing };

// Starts the path of a shape: plain opaque shapes join the batch; others get a path of
// their own, moved by the affine part of `matrix`, which end() paints.
Begun begin(cairo_t* cr, const DocObject& o, PathBatch& batch, Mode mode, const Fill& fill, const Mat3* matrix) {
  if (opaque(o) && matrix == nullptr && fill.plain()) {
    batch.join(cr, o, mode, *fill.colour);
    return Begun::batched;
  }
  batch.flush();
  cairo_save(cr);
  const bool drawable = matrix == nullptr || transform_by_mat3(cr, *matrix);
  cairo_new_path(cr);
  if (mode == Mode::stroke) use_pen(cr, o);
  return drawable ? Begun::alone : Begun::nothing;
}

void end(cairo_t* cr, Begun begun, Mode mode, const Fill& fill) {
  if (begun == Begun::batched) return;
  if (begun == Begun::alone && fill.use(cr)) {
    if (mode == Mode::fill) {
      cairo_fill(cr);
    } else {
      cairo_stroke(cr);
    }
  }
  cairo_new_path(cr);
  cairo_restore(cr);
}

const Mat3* mat3_of(const DocObject& o) { return o.mat3 ? &*o.mat3 : nullptr; }

void box_path(cairo_t* cr, double x, double y, double w, double h, double r) {
  if (r > 0) {
    canvas_round_rect(cr, x, y, w, h, corner_radius(r, w, h));
  } else {
    cairo_rectangle(cr, x, y, w, h);
  }
}

void ellipse_path(cairo_t* cr, double x, double y, double rx, double ry, double a0, double a1) {
  cairo_move_to(cr, x + rx * std::cos(a0), y + ry * std::sin(a0));
  canvas_ellipse(cr, x, y, rx, ry, a0, a1, a1 < a0);
}

// An outline of the object's colour (ellipses and arcs).
void stroke_ellipse(cairo_t* cr, const DocObject& o, PathBatch& batch, double a0, double a1) {
  const double ry = o.ry > 0 ? o.ry : o.rx;
  const double inset = (o.pen_size > 0 ? o.pen_size : 1) / 2;
  const Fill fill{o.color, nullptr};
  const Begun begun = begin(cr, o, batch, Mode::stroke, fill, mat3_of(o));
  ellipse_path(cr, o.x, o.y, std::max(o.rx - inset, 0.5), std::max(ry - inset, 0.5), a0, a1);
  end(cr, begun, Mode::stroke, fill);
}

// (x, y) through the full 3 x 3 matrix; the divide is skipped when w is 0 or 1.
Point map_through(const Mat3& m, double x, double y) {
  const double w = m[6] * x + m[7] * y + m[8];
  const double nx = m[0] * x + m[1] * y + m[2];
  const double ny = m[3] * x + m[4] * y + m[5];
  if (w == 0 || w == 1) return {nx, ny};
  return {nx / w, ny / w};
}

struct Box {
  double x, y, w, h;
};

// Vertex orders of the point-list types; -1 closes the current triangle.
std::vector<int> vertex_order(int type, int n) {
  std::vector<int> order;
  if (type == OBJ_PATH) {
    for (int i = 0; i < n; ++i) order.push_back(i);
  } else if (type == OBJ_POLY_TRI) {
    for (int i = 0; i + 2 < n; i += 3) order.insert(order.end(), {i, i + 1, i + 2, -1});
  } else if (type == OBJ_POLY_STRIP) {
    for (int i = 0; i + 2 < n; ++i) order.insert(order.end(), {i, i + 1, i + 2, -1});
  } else {
    for (int i = 1; i + 1 < n; ++i) order.insert(order.end(), {0, i, i + 1, -1});
  }
  return order;
}

// Untextured point lists are moved by "mat3"; on a textured one the same matrix maps the
// texture onto the points (the glasses store a texture matrix there for these types).
Box points_path(cairo_t* cr, const DocObject& o, const Mat3* m, const std::vector<int>& order) {
  const std::vector<Point>& pts = *o.points;
  double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
  double max_x = -min_x, max_y = -min_x;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int i = order[k];
    if (i < 0) {
      cairo_close_path(cr);
      continue;
    }
    Point p{o.x + pts[static_cast<std::size_t>(i)].x, o.y + pts[static_cast<std::size_t>(i)].y};
    if (m) p = map_through(*m, p.x, p.y);
    if (k == 0 || order[k - 1] < 0) {
      cairo_move_to(cr, p.x, p.y);
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  return {min_x, min_y, max_x - min_x, max_y - min_y};
}

}  // namespace

void draw_rect(cairo_t* cr, const DocObject& o, PathBatch& batch) {
  if (!(o.w > 0 && o.h > 0)) return;
  const double pen = o.pen_size > 0 ? o.pen_size : 1;
  // A pen as wide as the box leaves no hole: the outline is the box.
  if (o.type == OBJ_RECT_FILLED || o.w <= pen || o.h <= pen) {
    const Fill fill = fill_for(o, nullptr, o.x, o.y, o.w, o.h);
    const Begun begun = begin(cr, o, batch, Mode::fill, fill, mat3_of(o));
    box_path(cr, o.x, o.y, o.w, o.h, o.rx);
    end(cr, begun, Mode::fill, fill);
    return;
  }
  const Fill fill{o.color, nullptr};
  const Begun begun = begin(cr, o, batch, Mode::stroke, fill, mat3_of(o));
  box_path(cr, o.x + pen / 2, o.y + pen / 2, o.w - pen, o.h - pen, o.rx - pen / 2);
  end(cr, begun, Mode::stroke, fill);
}

void draw_ellipse(cairo_t* cr, const DocObject& o, cairo_surface_t* texture, PathBatch& batch) {
  const double rx = o.rx;
  const double ry = o.ry > 0 ? o.ry : o.rx;
  if (!(rx > 0)) return;
  if (o.type == OBJ_ELLIPSE_FILLED || texture != nullptr) {
    const Fill fill = fill_for(o, texture, o.x - rx, o.y - ry, 2 * rx, 2 * ry);
    const Begun begun = begin(cr, o, batch, Mode::fill, fill, mat3_of(o));
    ellipse_path(cr, o.x, o.y, rx, ry, 0, FULL_TURN);
    end(cr, begun, Mode::fill, fill);
    return;
  }
  stroke_ellipse(cr, o, batch, 0, FULL_TURN);
}

void draw_arc(cairo_t* cr, const DocObject& o, PathBatch& batch) {
  if (!(o.rx > 0) || o.a0 == o.a1) return;
  stroke_ellipse(cr, o, batch, o.a0 * DEG, o.a1 * DEG);
}

void draw_points(cairo_t* cr, const DocObject& o, cairo_surface_t* texture, PathBatch& batch) {
  if (!o.points || o.points->size() < 2) return;
  const std::vector<int> order = vertex_order(o.type, static_cast<int>(o.points->size()));
  if (order.empty()) return;
  const Mat3* m = mat3_of(o);
  if (o.type == OBJ_PATH) {
    // The points are mapped one by one, so the context stays untransformed.
    const Fill fill{o.color, nullptr};
    const Begun begun = begin(cr, o, batch, Mode::stroke, fill, nullptr);
    points_path(cr, o, m, order);
    end(cr, begun, Mode::stroke, fill);
    return;
  }
  // Triangles of one list may wind either way; they are filled on their own so that
  // overlapping ones never cancel out in a batch's shared path.
  batch.flush();
  cairo_new_path(cr);
  const Box b = points_path(cr, o, texture ? nullptr : m, order);
  const Fill fill = fill_for(o, texture, b.x, b.y, b.w, b.h, texture ? m : nullptr);
  if (!fill.use(cr)) {
    cairo_new_path(cr);
    return;
  }
  if (texture == nullptr) {
    cairo_fill(cr);
    return;
  }
  cairo_save(cr);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, alpha_of(o.color));
  cairo_restore(cr);
}

}  // namespace ostrelws::render
