#include "render/render_scene.h"

#include "render/draw.h"
#include "render/frame.h"

namespace ostrelws::render {
namespace {

constexpr int OFFSCREEN_TARGETS = 4;

// The HUD's surface of the last frame, cleared, or a new one.
cairo_surface_t* clear_hud(FrameMemory& memory) {
  if (!memory.hud) {
    memory.hud.reset(new_surface(HUD_W, HUD_H).release());
    return memory.hud.get();
  }
  Context cr(cairo_create(memory.hud.get()));
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr.get());
  return memory.hud.get();
}

void draw_hud(const SceneDocument& doc, const RenderSources& sources, cairo_surface_t* hud, FrameMemory* kept) {
  if (doc.lit && doc.has_content) {
    Pictures pictures(sources, kept);
    DrawEnv env{doc, pictures, {}};
    draw_buffers(doc, env);
    Context cr(cairo_create(hud));
    // Positions in the document count from the viewport's corner; a degenerate viewport
    // from the phone shows the whole display rather than nothing.
    const double vw = doc.viewport_w > 0 ? doc.viewport_w : HUD_W;
    const double vh = doc.viewport_h > 0 ? doc.viewport_h : HUD_H;
    cairo_translate(cr.get(), doc.viewport_x, doc.viewport_y);
    // A viewport over the whole display clips nothing the surface's edges do not; Cairo's
    // clip would cost every shape.
    const bool whole = doc.viewport_x <= 0 && doc.viewport_y <= 0 && doc.viewport_x + vw >= HUD_W &&
                       doc.viewport_y + vh >= HUD_H;
    if (!whole) {
      cairo_rectangle(cr.get(), 0, 0, vw, vh);
      cairo_clip(cr.get());
    }
    draw_list(cr.get(), doc.order, env);
  }
}

}  // namespace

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

void HudSurfaceFree::operator()(_cairo_surface* surface) const { cairo_surface_destroy(surface); }

const RgbaImage& render_scene(const SceneDocument& doc, const RenderSources& sources, const RenderOptions& options,
                              FrameMemory& memory) {
  cairo_surface_t* hud = clear_hud(memory);
  ++memory.frame;
  draw_hud(doc, sources, hud, &memory);
  // Texts that this frame did not draw are let go.
  std::erase_if(memory.texts, [&memory](const auto& entry) { return entry.second.frame != memory.frame; });
  if (options.scale <= 1 && options.background == Background::black) {
    over_black(hud, memory.picture);
  } else {
    over_black(hud, memory.hud_picture);
    frame_picture(memory.hud_picture, options, memory.picture);
  }
  return memory.picture;
}

RgbaImage render_scene(const SceneDocument& doc, const RenderSources& sources, const RenderOptions& options) {
  FrameMemory memory;
  render_scene(doc, sources, options, memory);
  return std::move(memory.picture);
}

}  // namespace ostrelws::render
