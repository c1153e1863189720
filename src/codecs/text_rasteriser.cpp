#include "codecs/text_rasteriser.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

#include "codecs/png_codec.h"
#include "codecs/rgba_image.h"
#include "codecs/sif2_font.h"
#include "base/utf8.h"

namespace ostrelws {
namespace {

// Fast compression: the picture is made per request and is small.
constexpr int TEXT_PNG_ZLIB_LEVEL = 1;
// A canvas bigger than this is given back after use rather than kept for the next request.
constexpr std::size_t CANVAS_KEEP_BYTES = std::size_t{4} << 20;

struct Placed {
  const GreyBitmap* bitmap;
  double x;
  double y;
  double w;  // scaled size, whole pixels
  double h;
};

// Ties to even, as the layout's other rounding.
double round_even(double v) { return std::nearbyint(v); }

GreyBitmap resampled(const GreyBitmap& source, int w, int h) {
  GreyBitmap out{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h)};
  const cv::Mat in(source.h, source.w, CV_8U, const_cast<uint8_t*>(source.pixels.data()));
  cv::Mat dst(h, w, CV_8U, out.pixels.data());
  cv::resize(in, dst, cv::Size(w, h), 0, 0, cv::INTER_LANCZOS4);
  return out;
}

// Draws into the thread's canvas and hands it to `finish` with the offsets, unless nothing
// is drawable; gives back the font's parse error, if any.
template <class Finish>
std::string draw_text(std::string_view font_bytes, std::string_view text, double scale, int alignment, uint32_t argb,
               Finish&& finish) {
  const auto codes = utf8_code_points(text, TEXT_MAX_CODE_POINTS);
  if (!codes) return {};
  if (std::isnan(scale) || scale <= 0) scale = 1.0;
  if (!std::isfinite(scale)) return {};

  std::optional<Sif2Font> font;
  try {
    font.emplace(std::string(font_bytes));
  } catch (const std::exception&) {
    return {};
  }
  if (!font->parse_error.empty()) return font->parse_error;

  std::vector<const Sif2Glyph*> kept;
  double width = 0;
  for (const uint32_t code : *codes) {
    if (const Sif2Glyph* glyph = font->get_glyph(code)) {
      kept.push_back(glyph);
      width += glyph->advance * scale;
    }
  }
  if (kept.empty()) return {};

  const int horizontal = alignment & 3;
  const double start_x = horizontal == 1 ? -width / 2 : horizontal == 2 ? -width : 0.0;
  const double start_y = (alignment & 4) ? -font->max_height * scale / 2 : 0.0;

  std::vector<Placed> placed;
  double pen = start_x;
  double left = 0, top = 0, right = 0, bottom = 0;  // the origin is always inside
  for (const Sif2Glyph* glyph : kept) {
    if (glyph->bitmap) {
      const Placed p{&*glyph->bitmap, pen + glyph->left * scale, start_y + glyph->top * scale,
                     std::max(1.0, round_even(glyph->w * scale)), std::max(1.0, round_even(glyph->h * scale))};
      left = std::min(left, p.x);
      top = std::min(top, p.y);
      right = std::max(right, p.x + p.w);
      bottom = std::max(bottom, p.y + p.h);
      placed.push_back(p);
    }
    pen += glyph->advance * scale;
  }
  if (placed.empty()) return {};

  // Bounded before anything of that size exists; every glyph lies inside these spans.
  const double image_w = std::max(1.0, round_even(right - left));
  const double image_h = std::max(1.0, round_even(bottom - top));
  if (!(image_w <= TEXT_MAX_IMAGE_SIDE && image_h <= TEXT_MAX_IMAGE_SIDE)) return {};

  // Each worker thread keeps its canvas: fresh pages per request cost more than the drawing.
  thread_local RgbaImage image;
  image.w = static_cast<int>(image_w);
  image.h = static_cast<int>(image_h);
  image.pixels.assign(static_cast<std::size_t>(image.w) * image.h * 4, 0);
  const Rgba colour{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
                    static_cast<uint8_t>(argb >> 24)};
  const bool unit_scale = std::abs(scale - 1.0) <= 1e-6;
  for (const Placed& p : placed) {
    const int w = static_cast<int>(p.w);
    const int h = static_cast<int>(p.h);
    const int x = static_cast<int>(round_even(p.x - left));
    const int y = static_cast<int>(round_even(p.y - top));
    if (unit_scale && w == p.bitmap->w && h == p.bitmap->h) {
      blend_mask(image, *p.bitmap, x, y, colour);
    } else {
      blend_mask(image, resampled(*p.bitmap, w, h), x, y, colour);
    }
  }
  finish(image, left, top);
  if (image.pixels.capacity() > CANVAS_KEEP_BYTES) image.pixels = {};
  return {};
}

}  // namespace

RenderedText render_text_png(std::string_view font_bytes, std::string_view text, double scale, int alignment,
                             uint32_t argb) {
  RenderedText result;
  result.font_error =
      draw_text(font_bytes, text, scale, alignment, argb, [&result](const RgbaImage& image, double dx, double dy) {
        result.png = encode_png_rgba(image.pixels.data(), image.w, image.h, TEXT_PNG_ZLIB_LEVEL);
        result.dx = dx;
        result.dy = dy;
      });
  return result;
}

RasterText render_text_rgba(std::string_view font_bytes, std::string_view text, double scale, int alignment,
                            uint32_t argb) {
  RasterText result;
  result.font_error = draw_text(font_bytes, text, scale, alignment, argb,
                                [&result](const RgbaImage& image, double dx, double dy) {
                                  result.image = image;
                                  result.dx = dx;
                                  result.dy = dy;
                                });
  return result;
}

}  // namespace ostrelws
