#pragma once
// Cairo surfaces and the few canvas operations whose meaning differs from Cairo's own:
// the page's drawing code is written against the browser canvas, and these keep its
// semantics (ignored non-finite transforms, arcs, round rectangles, image drawing).
#include <cstdint>
#include <memory>

#include <cairo.h>

#include "codecs/rgba_image.h"

namespace ostrelws::render {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternFree {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternFree>;

// A fully transparent ARGB32 surface.
Surface new_surface(int w, int h);
// Straight RGBA pixels as a premultiplied surface.
Surface surface_from_rgba(const RgbaImage& image);
// The surface seen over black: the premultiplied colour, opaque, into `out` (its memory
// reused when it has the size already).
void over_black(cairo_surface_t* surface, RgbaImage& out);
RgbaImage over_black(cairo_surface_t* surface);

void set_argb(cairo_t* cr, uint32_t argb);

// A pattern sampled by the nearest pixel, placed by `to_pattern` (user space to pattern
// space). A pixel centre exactly on an edge between two texels takes the earlier texel,
// as the browser does (its fixed-point step falls just short of the edge); Cairo alone
// takes the later one.
void use_nearest(cairo_pattern_t* pattern, cairo_matrix_t to_pattern);

// ctx.transform(a, b, c, d, e, f): non-finite arguments are ignored, as the canvas does.
// False when the result cannot be inverted: the canvas then draws nothing until the next
// restore, so the caller must not draw either (Cairo would fail for good instead).
bool canvas_transform(cairo_t* cr, double a, double b, double c, double d, double e, double f);

// ctx.ellipse(x, y, rx, ry, 0, a0, a1, anticlockwise), joined to the current point.
void canvas_ellipse(cairo_t* cr, double x, double y, double rx, double ry, double a0, double a1, bool anticlockwise);

// ctx.roundRect(x, y, w, h, r) with one radius already fitted to the box.
void canvas_round_rect(cairo_t* cr, double x, double y, double w, double h, double r);

// ctx.drawImage(image, sx, sy, sw, sh, dx, dy, dw, dh) at the given alpha, sampled by the
// nearest pixel (the page turns image smoothing off). The source rectangle is cut to the
// image and the destination in proportion; edges are hard unless the transform turns the
// picture or makes it thinner than a pixel. Leaves the current path empty.
void canvas_draw_image(cairo_t* cr, cairo_surface_t* image, double sx, double sy, double sw, double sh, double dx,
                       double dy, double dw, double dh, double alpha);

}  // namespace ostrelws::render
