/*
 * Turns an object's stored pen, gradient and texture fields into Cairo state. use_pen sets up the
 * stroke, while fill_for picks a texture, a gradient or a plain colour, and Fill::use later makes
 * that choice the source. A placement that cannot be painted becomes a null pattern, which use
 * reports as false so that the caller can skip the shape.
 */
#include "render/paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ostrelws::render {
namespace {

constexpr int GRAD_RADIAL = 0x01;

struct PenShape {
  cairo_line_cap_t cap;
  cairo_line_join_t join;
};
// Indexed by pen_shape; use_pen falls back to the round entry 0 for a value outside the table.
constexpr std::array<PenShape, 3> PEN_SHAPES{{
    {CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND},
    {CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_MITER},
    {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_BEVEL},
}};

void add_stop(cairo_pattern_t* pattern, double offset, uint32_t argb) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                    (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

// From the object's colour to "color2" along "angle" degrees (0: left to right) over
// "size" pixels from the start edge, the whole box when 0; flag bit 0 makes it radial
// from the centre.
Pattern gradient_for(const DocObject& o, double x, double y, double w, double h) {
  const Gradient& g = *o.grad;
  const double cx = x + w / 2;
  const double cy = y + h / 2;
  if (g.flags & GRAD_RADIAL) {
    const double radius = g.size > 0 ? g.size : std::max(w, h) / 2;
    // The floor of 0.001 keeps the outer circle from shrinking to the centre point when both size
    // and box are zero.
    Pattern p(cairo_pattern_create_radial(cx, cy, 0, cx, cy, std::max(radius, 0.001)));
    add_stop(p.get(), 0, o.color);
    add_stop(p.get(), 1, g.color2);
    return p;
  }
  const double rad = g.angle * std::numbers::pi / 180;
  const double ux = std::cos(rad);
  const double uy = std::sin(rad);
  // Half the box's extent along the gradient's direction: for w = 100 and h = 50 it is 50 at 0
  // degrees, 25 at 90 and about 53 at 45.
  const double half = (std::abs(w * ux) + std::abs(h * uy)) / 2;
  // The canvas paints nothing with a gradient whose two ends meet.
  if (!(half > 0)) return nullptr;
  Pattern p(cairo_pattern_create_linear(cx - ux * half, cy - uy * half, cx + ux * half, cy + uy * half));
  const double span = 2 * half;
  add_stop(p.get(), 0, o.color);
  // With a span of 100 and a size of 25 the second stop sits at 0.25, and color2 fills the rest; a
  // size beyond the span is capped at 1.
  add_stop(p.get(), g.size > 0 && span > 0 ? std::min(1.0, g.size / span) : 1.0, g.color2);
  return p;
}

// A texture pattern placed by (a, b, c, d, e, f), texture pixels to user space.
Pattern texture_pattern(cairo_surface_t* texture, double a, double b, double c, double d, double e, double f) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, a, b, c, d, e, f);
  const double det = a * d - b * c;
  // A singular or non-finite matrix has no usable inverse, so no pattern is made from it.
  if (!std::isfinite(det) || det == 0 || !std::isfinite(e) || !std::isfinite(f)) return nullptr;
  // Cairo's pattern matrix maps user space to texture pixels, the reverse of the placement given.
  cairo_matrix_invert(&m);
  Pattern p(cairo_pattern_create_for_surface(texture));
  use_nearest(p.get(), m);
  return p;
}

}  // namespace

void use_pen(cairo_t* cr, const DocObject& o) {
  const double width = o.pen_size > 0 ? o.pen_size : 1;
  const PenShape& shape = o.pen_shape >= 0 && o.pen_shape < static_cast<int>(PEN_SHAPES.size())
                              ? PEN_SHAPES[static_cast<std::size_t>(o.pen_shape)]
                              : PEN_SHAPES[0];
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, shape.cap);
  cairo_set_line_join(cr, shape.join);
  if (o.line_style == 1) {
    const double dashes[] = {3 * width, 2 * width};
    cairo_set_dash(cr, dashes, 2, 0);
  } else if (o.line_style == 2) {
    // A dash this short shows, with the round cap, as a dot about as wide as the pen.
    const double dots[] = {0.01, 2 * width};
    cairo_set_dash(cr, dots, 2, 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

bool Fill::use(cairo_t* cr) const {
  if (colour) {
    set_argb(cr, *colour);
    return true;
  }
  if (!pattern) return false;
  cairo_set_source(cr, pattern.get());
  return true;
}

Fill fill_for(const DocObject& o, cairo_surface_t* texture, double x, double y, double w, double h,
              const Mat3* texture_matrix) {
  if (texture != nullptr) {
    if (texture_matrix) {
      const Mat3& m = *texture_matrix;
      // Mat3 is stored row by row while Cairo takes columns, hence the order 0, 3, 1, 4; m[2] and
      // m[5] are the translation, moved by the object's position.
      return {std::nullopt, texture_pattern(texture, m[0], m[3], m[1], m[4], m[2] + o.x, m[5] + o.y)};
    }
    const double tw = cairo_image_surface_get_width(texture);
    const double th = cairo_image_surface_get_height(texture);
    // A texture 32 pixels wide over a box 64 wide gets a scale of 2; a box without width or height
    // ends as a null pattern.
    return {std::nullopt, texture_pattern(texture, w / tw, 0, 0, h / th, x, y)};
  }
  if (o.grad) return {std::nullopt, gradient_for(o, x, y, w, h)};
  return {o.color, nullptr};
}

// Each channel is scaled by shade / 255 and rounded, so 200 at shade 128 becomes 100; shades
// outside the range are clamped.
uint32_t shaded(uint32_t argb, int shade) {
  const double k = std::clamp(shade, 0, 255) / 255.0;
  const auto scale = [k](uint32_t v) { return static_cast<uint32_t>(std::lround((v & 0xFF) * k)); };
  return (argb & 0xFF000000u) | (scale(argb >> 16) << 16) | (scale(argb >> 8) << 8) | scale(argb);
}

}  // namespace ostrelws::render
