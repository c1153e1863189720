#include "render/render_scene.h"

#include "render/draw.h"
#include "render/frame.h"

namespace ostrelws::render {
namespace {

constexpr int OFFSCREEN_TARGETS = 4;

// Each attached buffer's objects drawn into a picture of the user texture's size, which
// objects drawn later (in later buffers and on screen) show as their texture.
void draw_buffers(const SceneDocument& doc, DrawEnv& env) {
  for (const UserTextureEntry& ut : doc.user_textures) {
    const auto order = doc.offscreen_orders.find(ut.target);
    if (ut.target < 0 || ut.target >= OFFSCREEN_TARGETS || order == doc.offscreen_orders.end()) continue;
    if (!(ut.w > 0 && ut.h > 0) || ut.w > MAX_BUFFER_SIDE || ut.h > MAX_BUFFER_SIDE) continue;
    Surface buffer = new_surface(ut.w, ut.h);
    Context cr(cairo_create(buffer.get()));
    if (!ut.transparent) {
      cairo_set_source_rgb(cr.get(), 0, 0, 0);
      cairo_paint(cr.get());
    }
    draw_list(cr.get(), order->second, env);
    cr.reset();
    env.pictures.add_buffer(ut.slot, std::move(buffer));
  }
}

RgbaImage draw_hud(const SceneDocument& doc, const RenderSources& sources) {
  Surface hud = new_surface(HUD_W, HUD_H);
  if (doc.lit && doc.has_content) {
    Pictures pictures(sources);
    DrawEnv env{doc, pictures, {}};
    draw_buffers(doc, env);
    Context cr(cairo_create(hud.get()));
    // Positions in the document count from the viewport's corner; a degenerate viewport
    // from the phone shows the whole display rather than nothing.
    const double vw = doc.viewport_w > 0 ? doc.viewport_w : HUD_W;
    const double vh = doc.viewport_h > 0 ? doc.viewport_h : HUD_H;
    cairo_translate(cr.get(), doc.viewport_x, doc.viewport_y);
    cairo_rectangle(cr.get(), 0, 0, vw, vh);
    cairo_clip(cr.get());
    draw_list(cr.get(), doc.order, env);
  }
  return over_black(hud.get());
}

}  // namespace

RgbaImage render_scene(const SceneDocument& doc, const RenderSources& sources, const RenderOptions& options) {
  return frame_picture(draw_hud(doc, sources), options);
}

}  // namespace ostrelws::render
