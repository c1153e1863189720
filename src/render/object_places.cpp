/*
 * Finds where objects land by replaying each one alone into a recording surface and asking Cairo
 * for the extents of the ink. Offscreen buffers are drawn first, since textured objects may show
 * them. The document's order is then walked once, with clip objects updating the region that later
 * objects are tested against.
 */
#include "render/object_places.h"

#include <cmath>

#include "render/draw.h"

namespace ostrelws::render {
namespace {

// What `draw` inks on a surface of no bounds whose origin is the viewport's corner.
template <class Draw>
std::optional<PixelBox> inked(const SceneDocument& doc, Draw&& draw) {
  Surface recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
  {
    Context cr(cairo_create(recording.get()));
    cairo_translate(cr.get(), doc.viewport_x, doc.viewport_y);
    draw(cr.get());
  }
  double x = 0, y = 0, w = 0, h = 0;
  cairo_recording_surface_ink_extents(recording.get(), &x, &y, &w, &h);
  if (!(w > 0 && h > 0)) return std::nullopt;
  return PixelBox{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), static_cast<int>(std::ceil(w)),
                  static_cast<int>(std::ceil(h))};
}

// The comparisons are strict, so boxes that only share an edge do not meet: a box at x = 640
// misses a display 640 wide.
bool meets(const PixelBox& a, double x, double y, double w, double h) {
  return a.x < x + w && a.x + a.w > x && a.y < y + h && a.y + a.h > y;
}

bool meets(const PixelBox& a, const PixelBox& b) { return meets(a, b.x, b.y, b.w, b.h); }

}  // namespace

std::vector<ObjectPlace> object_places(const SceneDocument& doc, const RenderSources& sources,
                                       const std::function<bool(const DocObject&)>& wanted) {
  std::vector<ObjectPlace> places;
  Pictures pictures(sources, nullptr);
  DrawEnv env{doc, pictures, {}};
  if (!doc.user_textures.empty()) draw_buffers(doc, env);
  const double vw = doc.viewport_w > 0 ? doc.viewport_w : HUD_W;
  const double vh = doc.viewport_h > 0 ? doc.viewport_h : HUD_H;
  std::optional<PixelBox> region;  // the clip region in force
  for (const int64_t id : doc.order) {
    const DocObject* o = doc.find(id);
    if (o == nullptr) continue;
    const bool clip = is_clip_object(*o);
    // Clip objects go on even when unwanted, because they set the region for the objects after
    // them; the filter is applied to them before the push.
    if (!clip && wanted && !wanted(*o)) continue;
    ObjectPlace place{id, std::nullopt, false};
    if (clip) {
      if (has_area(*o)) {
        place.box = inked(doc, [o](cairo_t* cr) {
          region_path(cr, *o);
          cairo_fill(cr);
        });
      }
      // A clip object without area or ink leaves no region, so what follows is not cut until the
      // next clip object.
      region = doc.clipping ? place.box : std::nullopt;
    } else {
      // Alpha is forced to 255 on a copy so that a transparent object still gets a box; visibility
      // reads the original alpha.
      DocObject opaque = *o;
      opaque.color |= 0xFF000000u;
      place.box = inked(doc, [&opaque, &env](cairo_t* cr) {
        draw_object(cr, opaque, env);
        // Batched shapes reach the recording only here, and the batch must not hold on to a
        // context that is destroyed when inked returns.
        env.batch.flush();
      });
      place.visible = doc.lit && (o->color >> 24) != 0 && place.box && meets(*place.box, 0, 0, HUD_W, HUD_H) &&
                      meets(*place.box, doc.viewport_x, doc.viewport_y, vw, vh) && (!region || meets(*place.box, *region));
    }
    if (!wanted || wanted(*o)) places.push_back(place);
  }
  return places;
}

}  // namespace ostrelws::render
