#include "render/frame.h"

#include <algorithm>

#include "render/canvas.h"

namespace ostrelws::render {
namespace {

// The dashboard's grid: a dark room with a faint line every 40 HUD pixels.
constexpr uint8_t GRID_ROOM[3] = {0x05, 0x07, 0x0a};
constexpr uint8_t GRID_LINE[3] = {120, 140, 170};
constexpr double GRID_LINE_ALPHA = 0.18;
constexpr int GRID_STEP = 40;

void enlarge(const RgbaImage& hud, int k, RgbaImage& out) {
  out.w = hud.w * k;
  out.h = hud.h * k;
  out.pixels.resize(static_cast<std::size_t>(out.w) * out.h * 4);
  for (int y = 0; y < out.h; ++y) {
    const uint8_t* row = &hud.pixels[static_cast<std::size_t>(y / k) * hud.w * 4];
    uint8_t* px = &out.pixels[static_cast<std::size_t>(y) * out.w * 4];
    for (int x = 0; x < out.w; ++x, px += 4) std::copy_n(row + (x / k) * 4, 4, px);
  }
}

// One-pixel lines whatever the scale, as the page draws them at any size.
RgbaImage grid(int w, int h, int step) {
  RgbaImage out = make_rgba_image(w, h, {GRID_ROOM[0], GRID_ROOM[1], GRID_ROOM[2], 255});
  const auto blend = [](uint8_t* px) {
    for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(px[c] + GRID_LINE_ALPHA * (GRID_LINE[c] - px[c]) + 0.5);
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &out.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      if (x % step == 0) blend(px);
      if (y % step == 0) blend(px);
    }
  }
  return out;
}

// The camera picture scaled to cover the frame, centred, as "object-fit: cover" shows it.
RgbaImage covered(const RgbaImage& camera, int w, int h) {
  Surface out = new_surface(w, h);
  Context cr(cairo_create(out.get()));
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  cairo_paint(cr.get());
  if (camera.w > 0 && camera.h > 0) {
    Surface picture = surface_from_rgba(camera);
    const double k = std::max(static_cast<double>(w) / camera.w, static_cast<double>(h) / camera.h);
    cairo_translate(cr.get(), (w - camera.w * k) / 2, (h - camera.h * k) / 2);
    cairo_scale(cr.get(), k, k);
    cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    // The edges stay as sharp as the rest rather than fading into the black around.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_paint(cr.get());
  }
  cr.reset();
  return over_black(out.get());
}

// "screen": the HUD adds light to what is behind it.
void screen_onto(RgbaImage& background, const RgbaImage& hud) {
  for (std::size_t i = 0; i < background.pixels.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      const int b = background.pixels[i + c];
      const int s = hud.pixels[i + c];
      background.pixels[i + c] = static_cast<uint8_t>(b + s - (b * s + 127) / 255);
    }
  }
}

}  // namespace

void frame_picture(const RgbaImage& hud, const RenderOptions& options, RgbaImage& out) {
  const int k = std::clamp(options.scale, 1, MAX_SCALE);
  enlarge(hud, k, out);
  if (options.background == Background::black) return;
  RgbaImage behind = options.background == Background::grid ? grid(out.w, out.h, GRID_STEP * k)
                     : options.camera                         ? covered(*options.camera, out.w, out.h)
                                                              : make_rgba_image(out.w, out.h, {0, 0, 0, 255});
  screen_onto(behind, out);
  out = std::move(behind);
}

}  // namespace ostrelws::render
