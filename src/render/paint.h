#pragma once
// Pens and fills of the page's shapes. The glasses store the pen shape, line style and
// gradient fields without saying how they look; these are the page's reading of them.
#include <cstdint>
#include <optional>

#include "render/canvas.h"
#include "render/scene_document.h"

namespace ostrelws::render {

// Line width, caps, joins and dashes of the object's pen.
void use_pen(cairo_t* cr, const DocObject& o);

// What a shape is filled with: a plain colour, or a pattern (gradient or texture).
struct Fill {
  std::optional<uint32_t> colour;  // ARGB
  Pattern pattern;                 // when there is no colour; null: the fill paints nothing

  bool plain() const { return colour.has_value(); }
  // Makes it the source; false when nothing would be painted.
  bool use(cairo_t* cr) const;
};

// Fill of a shape whose box is (x, y, w, h): the texture when there is one (stretched over
// the box, or mapped from texture pixels by `texture_matrix`), else the object's
// gradient, else its colour.
Fill fill_for(const DocObject& o, cairo_surface_t* texture, double x, double y, double w, double h,
              const Mat3* texture_matrix = nullptr);

// The colour darkened by a 0..255 shade, alpha kept (flat-shaded mesh triangles).
uint32_t shaded(uint32_t argb, int shade);

}  // namespace ostrelws::render
