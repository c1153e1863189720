// Pictures drawn as they are: textured boxes, text pictures and camera-facing sprites.
#include <array>

#include "render/draw.h"

namespace ostrelws::render {
namespace {

// The sprite rectangle of a picture: the object's "sprite" when it is set, else all of it.
std::array<double, 4> sprite_of(const DocObject& o, cairo_surface_t* picture) {
  if (o.sprite && (*o.sprite)[2] > 0 && (*o.sprite)[3] > 0) return *o.sprite;
  return {0, 0, static_cast<double>(cairo_image_surface_get_width(picture)),
          static_cast<double>(cairo_image_surface_get_height(picture))};
}

}  // namespace

// Drawn into the object's box, or at its sprite's size when the box is empty.
void draw_picture(cairo_t* cr, const DocObject& o, cairo_surface_t* texture) {
  const auto [sx, sy, sw, sh] = sprite_of(o, texture);
  const double w = o.w > 0 ? o.w : sw;
  const double h = o.h > 0 ? o.h : sh;
  cairo_save(cr);
  if (!o.mat3 || transform_by_mat3(cr, *o.mat3)) {
    if (o.rx > 0) {
      cairo_new_path(cr);
      canvas_round_rect(cr, o.x, o.y, w, h, corner_radius(o.rx, w, h));
      cairo_clip(cr);
    }
    canvas_draw_image(cr, texture, sx, sy, sw, sh, o.x, o.y, w, h, alpha_of(o.color));
  }
  cairo_restore(cr);
}

// The text's picture sits at the offset its renderer gave, which depends on the alignment.
void draw_text(cairo_t* cr, const DocObject& o, Pictures& pictures) {
  const TextSurface* picture = pictures.text_for(o);
  if (picture == nullptr) return;
  const double w = cairo_image_surface_get_width(picture->surface.get());
  const double h = cairo_image_surface_get_height(picture->surface.get());
  cairo_save(cr);
  if (!o.mat3 || transform_by_mat3(cr, *o.mat3)) {
    canvas_draw_image(cr, picture->surface.get(), 0, 0, w, h, o.x + picture->dx, o.y + picture->dy, w, h,
                      alpha_of(o.color));
  }
  cairo_restore(cr);
}

// The sprite on the four projected corners, by their affine part: corner 2 is the
// sprite's top-left, 3 its top-right, 1 its bottom-left.
void draw_billboard(cairo_t* cr, const DocObject& o, cairo_surface_t* texture) {
  const std::array<Point, 4>& q = *o.projected_billboard;
  const auto [sx, sy, sw, sh] = sprite_of(o, texture);
  const Point tl = q[2];
  cairo_save(cr);
  if (canvas_transform(cr, (q[3].x - tl.x) / sw, (q[3].y - tl.y) / sw, (q[1].x - tl.x) / sh, (q[1].y - tl.y) / sh, tl.x,
                       tl.y)) {
    canvas_draw_image(cr, texture, sx, sy, sw, sh, 0, 0, sw, sh, alpha_of(o.color));
  }
  cairo_restore(cr);
}

}  // namespace ostrelws::render
