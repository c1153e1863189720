#pragma once
// One line of text drawn with a SIF2 font into a transparent PNG, with the offset of the
// picture's top-left from the text's anchor point.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codecs/rgba_image.h"

namespace ostrelws {

// The same line as straight (not premultiplied) RGBA pixels; w == 0: nothing drawable.
struct RasterText {
  RgbaImage image;
  double dx = 0.0;
  double dy = 0.0;
  std::string font_error;  // the font's parse error, for the caller's log
};

struct RenderedText {
  std::string png;  // empty: nothing drawable
  double dx = 0.0;
  double dy = 0.0;
  std::string font_error;  // the font's parse error, for the caller's log
};

// Bounds on what one request may ask for; beyond them the result is empty.
inline constexpr int TEXT_MAX_IMAGE_SIDE = 8192;
inline constexpr std::size_t TEXT_MAX_CODE_POINTS = 4096;

// font_bytes: a SIF2 file; text: UTF-8; argb: colour 0xAARRGGBB; scale <= 0 or NaN counts
// as 1. A font that does not parse, a text without drawable glyphs, or a request beyond
// the bounds gives an empty result. dx, dy are <= 0: the picture always holds the anchor.
RenderedText render_text_png(std::string_view font_bytes, std::string_view text, double scale,
                             int alignment, uint32_t argb);
RasterText render_text_rgba(std::string_view font_bytes, std::string_view text, double scale,
                            int alignment, uint32_t argb);

}  // namespace ostrelws
