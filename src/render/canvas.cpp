/*
 * Converts between straight RGBA images and Cairo's premultiplied surfaces, and gives a Cairo
 * context canvas-style transforms, arcs, round rectangles and image drawing. Pictures come in
 * through surface_from_rgba, canvas_draw_image paints them through a use_nearest pattern, and a
 * finished surface goes out through over_black. The ellipse and round rectangle functions only add
 * to the current path, so the caller starts that path and then fills, strokes or clips it.
 * canvas_draw_image instead clears the path and paints by itself.
 */
#include "render/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace ostrelws::render {
namespace {

static_assert(std::endian::native == std::endian::little, "over_black writes R G B A as one little-endian word");

constexpr double TURN = 2 * std::numbers::pi;
// Far below any texel, far above Cairo's rounding of pattern coordinates (1/65536).
constexpr double NEAREST_TIE_NUDGE = -1.0 / 512;
// Below this the transform squeezes everything to nothing; Cairo would refuse to invert it.
constexpr double MIN_DETERMINANT = 1e-12;

// Adding 127, half the divisor, rounds to the nearest value: c = 200 at a = 128 gives (25600 +
// 127) / 255 = 100.
uint8_t premultiplied(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 127) / 255); }

// The remainder of `angle` in [0, TURN).
double positive_remainder(double angle) {
  // fmod keeps the sign of its first argument, so -pi/2 stays -pi/2 and needs a whole turn added
  // to become 3pi/2.
  const double r = std::fmod(angle, TURN);
  return r < 0 ? r + TURN : r;
}

// The canvas draws pictures with hard edges unless the transform turns them, or they are
// thinner than one pixel, where hard edges would make them drop out.
bool antialiased_picture(cairo_t* cr, double dw, double dh) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const bool straight = m.xy == 0 && m.yx == 0;
  const bool quarter_turn = m.xx == 0 && m.yy == 0;
  if (!straight && !quarter_turn) return true;
  // After a quarter turn the picture's width runs along device y, so its scale is found in yx and
  // that of the height in xy.
  const double width_expansion = straight ? m.xx : m.yx;
  const double height_expansion = straight ? m.yy : m.xy;
  return dw * std::abs(width_expansion) < 1 || dh * std::abs(height_expansion) < 1;
}

}  // namespace

Surface new_surface(int w, int h) {
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
}

Surface surface_from_rgba(const RgbaImage& image) {
  Surface surface = new_surface(image.w, image.h);
  // Direct pixel access has to sit between this flush and the mark_dirty below, or Cairo may go on
  // using what it held before the writes.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  // A surface Cairo failed to create has no pixel data; it is handed back in its error state.
  if (data == nullptr) return surface;
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::size_t>(stride) * y);
    const uint8_t* in = &image.pixels[static_cast<std::size_t>(y) * image.w * 4];
    for (int x = 0; x < image.w; ++x, in += 4) {
      const uint8_t a = in[3];
      // Most pixels of a picture are either clear or opaque: no arithmetic for those.
      if (a == 0) {
        row[x] = 0;
      } else if (a == 255) {
        row[x] = 0xFF000000u | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
      } else {
        row[x] = (uint32_t{a} << 24) | (uint32_t{premultiplied(in[0], a)} << 16) |
                 (uint32_t{premultiplied(in[1], a)} << 8) | premultiplied(in[2], a);
      }
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

void over_black(cairo_surface_t* surface, RgbaImage& out) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  out.w = w;
  out.h = h;
  out.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  if (data == nullptr) {
    std::fill(out.pixels.begin(), out.pixels.end(), 255);
    return;
  }
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(stride) * y);
    uint8_t* px = &out.pixels[static_cast<std::size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x) {
      // 0xAARRGGBB in, R G B 255 out (little-endian): whole words, which the compiler vectorises.
      const uint32_t v = row[x];
      // Black adds nothing to a premultiplied colour, so only the alpha is replaced. The word
      // 0x80402010 becomes 0xFF102040, which lies in memory as 40 20 10 FF.
      const uint32_t rgba = 0xFF000000u | ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16);
      // memcpy stores the word without assuming that the byte buffer is aligned for it.
      std::memcpy(px + 4 * static_cast<std::size_t>(x), &rgba, 4);
    }
  }
}

RgbaImage over_black(cairo_surface_t* surface) {
  RgbaImage out;
  over_black(surface, out);
  return out;
}

void set_argb(cairo_t* cr, uint32_t argb) {
  // Cairo takes straight colour here and premultiplies it itself, so the channels must not be
  // multiplied by alpha first.
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

void use_nearest(cairo_pattern_t* pattern, cairo_matrix_t to_pattern) {
  // The matrix yields texel coordinates, so the nudge is the same fraction of a texel at any
  // scale: a sample at exactly 3.0 moves to about 2.998 and takes texel 2. The matrix is a copy,
  // so the caller's stays as it was.
  to_pattern.x0 += NEAREST_TIE_NUDGE;
  to_pattern.y0 += NEAREST_TIE_NUDGE;
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_matrix(pattern, &to_pattern);
}

bool canvas_transform(cairo_t* cr, double a, double b, double c, double d, double e, double f) {
  for (const double v : {a, b, c, d, e, f}) {
    if (!std::isfinite(v)) return true;
  }
  cairo_matrix_t step;
  cairo_matrix_init(&step, a, b, c, d, e, f);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  cairo_matrix_t result;
  // Cairo applies the first factor first: points go through the new step and then through the
  // transform already in force.
  cairo_matrix_multiply(&result, &step, &ctm);
  const double det = result.xx * result.yy - result.xy * result.yx;
  // Tested before the context is touched, so on false the old matrix still holds. A scale of 1e-7
  // both ways has determinant 1e-14 and is refused.
  if (!std::isfinite(det) || std::abs(det) < MIN_DETERMINANT) return false;
  cairo_set_matrix(cr, &result);
  return true;
}

void canvas_ellipse(cairo_t* cr, double x, double y, double rx, double ry, double a0, double a1, bool anticlockwise) {
  // Written as a negation so that a NaN radius also adds nothing.
  if (!(rx > 0 && ry > 0)) return;
  double end = 0;
  if (!anticlockwise) {
    // A sweep of a full turn or more is cut to one turn; the remainder alone would make 0 to 2pi
    // an empty arc. Going clockwise from 0 to -pi/2 ends at 3pi/2.
    end = a1 - a0 >= TURN ? a0 + TURN : a0 + positive_remainder(a1 - a0);
  } else {
    end = a0 - a1 >= TURN ? a0 - TURN : a0 - positive_remainder(a0 - a1);
  }
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, rx, ry);
  if (anticlockwise) {
    cairo_arc_negative(cr, 0, 0, 1, a0, end);
  } else {
    cairo_arc(cr, 0, 0, 1, a0, end);
  }
  // Restoring brings back the matrix but keeps the path, so a later stroke is not stretched by rx
  // and ry.
  cairo_restore(cr);
}

void canvas_round_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  if (!(r > 0)) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // From the top edge's left end, clockwise, as the canvas goes: dashes start there.
  constexpr double Q = std::numbers::pi / 2;
  cairo_move_to(cr, x + r, y);
  // cairo_arc first draws a line from the current point to its own start, which supplies the
  // straight edges; the last arc ends where the path began.
  cairo_arc(cr, x + w - r, y + r, r, -Q, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, Q);
  cairo_arc(cr, x + r, y + h - r, r, Q, 2 * Q);
  cairo_arc(cr, x + r, y + r, r, 2 * Q, 3 * Q);
  cairo_close_path(cr);
}

void canvas_draw_image(cairo_t* cr, cairo_surface_t* image, double sx, double sy, double sw, double sh, double dx,
                       double dy, double dw, double dh, double alpha) {
  // Cleared ahead of the tests, so the early returns leave an empty path too.
  cairo_new_path(cr);
  if (!(sw > 0 && sh > 0 && dw > 0 && dh > 0 && alpha > 0)) return;
  const double image_w = cairo_image_surface_get_width(image);
  const double image_h = cairo_image_surface_get_height(image);
  // With sx = -2, sw = 10, dx = 0, dw = 20 and an image 8 wide, x runs from 0 to 8, kx is 2, and
  // the picture covers 4 to 20.
  const double x0 = std::max(sx, 0.0);
  const double y0 = std::max(sy, 0.0);
  const double x1 = std::min(sx + sw, image_w);
  const double y1 = std::min(sy + sh, image_h);
  if (!(x1 > x0 && y1 > y0)) return;
  const double kx = dw / sw;
  const double ky = dh / sh;
  const double left = dx + (x0 - sx) * kx;
  const double top = dy + (y0 - sy) * ky;
  const double width = (x1 - x0) * kx;
  const double height = (y1 - y0) * ky;

  Pattern pattern(cairo_pattern_create_for_surface(image));
  cairo_matrix_t to_image;
  // The inverse of the placement: user point (left, top) lands on image point (x0, y0).
  cairo_matrix_init(&to_image, 1 / kx, 0, 0, 1 / ky, x0 - left / kx, y0 - top / ky);
  use_nearest(pattern.get(), to_image);

  cairo_save(cr);
  // Set before cairo_clip, since the clip's edges are the picture's edges.
  cairo_set_antialias(cr, antialiased_picture(cr, width, height) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_rectangle(cr, left, top, width, height);
  // Without the clip, the parts of the image around the source rectangle would be painted as well.
  cairo_clip(cr);
  cairo_set_source(cr, pattern.get());
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

}  // namespace ostrelws::render
