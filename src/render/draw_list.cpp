/*
 * Walks a list of object ids and sends each object to the drawing function for its type, while
 * clip objects change the region for those after them. Opaque shapes may wait unpainted in
 * env.batch, so it is flushed before other drawing, before a clip change and at the end of the
 * list; otherwise the stacking order would break. At most one region is in force, held by a single
 * cairo_save that the next clip object or the end of the list undoes.
 */
#include "render/draw.h"

#include <algorithm>
#include <numbers>

namespace ostrelws::render {
namespace {

// Dashed outline of a clip region while clipping is switched off on the dashboard.
constexpr double OUTLINE_DASH[] = {4, 3};
constexpr uint32_t OUTLINE_COLOUR = 0xCCFFC400u;  // rgba(255, 196, 0, 0.8)

void enter_clip(cairo_t* cr, const DocObject& o) {
  // This save is left open; draw_list tracks it in `clipped` and does the matching restore.
  cairo_save(cr);
  region_path(cr, o);
  cairo_clip(cr);
}

void outline_clip(cairo_t* cr, const DocObject& o) {
  region_path(cr, o);
  cairo_save(cr);
  cairo_set_dash(cr, OUTLINE_DASH, 2, 0);
  cairo_set_line_width(cr, 1);
  set_argb(cr, OUTLINE_COLOUR);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_restore(cr);
}

}  // namespace

bool is_clip_object(const DocObject& o) { return o.type == OBJ_CLIP || o.type == OBJ_MASK_ROUND; }

bool has_area(const DocObject& o) { return o.w > 0 && o.h > 0; }

void region_path(cairo_t* cr, const DocObject& o) {
  cairo_new_path(cr);
  // A round mask without a corner radius is the ellipse that fills its box: 40 x 20 at (0, 0) has
  // centre (20, 10) and radii 20 and 10.
  if (o.type == OBJ_MASK_ROUND && !(o.rx > 0)) {
    canvas_ellipse(cr, o.x + o.w / 2, o.y + o.h / 2, o.w / 2, o.h / 2, 0, 2 * std::numbers::pi, false);
  } else if (o.type == OBJ_MASK_ROUND) {
    canvas_round_rect(cr, o.x, o.y, o.w, o.h, corner_radius(o.rx, o.w, o.h));
  } else {
    cairo_rectangle(cr, o.x, o.y, o.w, o.h);
  }
}

void draw_object(cairo_t* cr, const DocObject& o, DrawEnv& env) {
  if (o.world_clipped_out || (o.color >> 24) == 0) return;
  const bool textured = o.texture_slot && *o.texture_slot != NO_SLOT;
  cairo_surface_t* texture = textured ? env.pictures.texture_for(o) : nullptr;
  // A textured object waits for its picture rather than showing its plain colour.
  if (textured && texture == nullptr && o.type != OBJ_TEXT) return;
  PathBatch& batch = env.batch;
  if (texture != nullptr && o.projected_billboard) {
    batch.flush();
    draw_billboard(cr, o, texture);
    return;
  }
  switch (o.type) {
    case OBJ_TEXT:
      // Nothing to do here: the label step after the switch draws the text.
      break;
    case OBJ_ELLIPSE:
    case OBJ_ELLIPSE_FILLED:
      draw_ellipse(cr, o, texture, batch);
      break;
    case OBJ_ARC:
      draw_arc(cr, o, batch);
      break;
    case OBJ_PATH:
    case OBJ_POLY_TRI:
    case OBJ_POLY_STRIP:
    case OBJ_POLY_FAN:
      draw_points(cr, o, texture, batch);
      break;
    case OBJ_POINT_3D:
      batch.flush();
      draw_point3d(cr, o);
      break;
    case OBJ_LINE_3D:
      batch.flush();
      draw_line3d(cr, o, env.doc);
      break;
    case OBJ_MESH_3D:
      batch.flush();
      draw_mesh(cr, o, texture, env.doc);
      break;
    case OBJ_LIGHT_3D:
      return;
    default:
      if (texture != nullptr) {
        batch.flush();
        draw_picture(cr, o, texture);
      } else if (o.type == OBJ_RECT || o.type == OBJ_RECT_FILLED) {
        draw_rect(cr, o, batch);
      }
  }
  // A label set on any flat object is drawn over it.
  if (!o.text.empty()) {
    batch.flush();
    draw_text(cr, o, env.pictures);
  }
}

// A radius of 12 in a 40 x 10 box becomes 5; a negative one, as draw_rect can pass for a thick
// pen, becomes 0.
double corner_radius(double r, double w, double h) { return std::max(0.0, std::min({r, w / 2, h / 2})); }

void draw_list(cairo_t* cr, const std::vector<int64_t>& order, DrawEnv& env) {
  bool clipped = false;
  for (const int64_t id : order) {
    const DocObject* o = env.doc.find(id);
    if (o == nullptr) continue;
    if (!is_clip_object(*o)) {
      draw_object(cr, *o, env);
      continue;
    }
    env.batch.flush();
    // cairo_clip can only narrow a region, so the old one is lifted first and the new one replaces
    // it.
    if (clipped) {
      cairo_restore(cr);
      clipped = false;
    }
    if (!has_area(*o)) continue;
    if (env.doc.clipping) {
      enter_clip(cr, *o);
      clipped = true;
    } else {
      outline_clip(cr, *o);
    }
  }
  env.batch.flush();
  if (clipped) cairo_restore(cr);
}

}  // namespace ostrelws::render
