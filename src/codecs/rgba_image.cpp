/*
 * Creates RGBA pictures and draws on them in place, either blending a colour through a coverage
 * mask or overwriting rectangles. Drawing is clipped to the picture first, so shapes may start at
 * negative coordinates.
 */
#include "codecs/rgba_image.h"

#include <algorithm>

#include "codecs/sif2_font.h"

namespace ostrelws {

RgbaImage make_rgba_image(int w, int h, Rgba fill) {
  RgbaImage image{w, h, {}};
  image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::copy(fill.begin(), fill.end(), &image.pixels[i]);
  return image;
}

void blend_mask(RgbaImage& image, const GreyBitmap& mask, int x, int y, Rgba colour) {
  // A mask 10 wide at x = -3 on a picture 5 wide uses columns 3 to 7, which land on 0 to 4.
  const int col0 = std::max(0, -x);
  const int col1 = std::min(mask.w, image.w - x);
  const int row0 = std::max(0, -y);
  const int row1 = std::min(mask.h, image.h - y);
  for (int row = row0; row < row1; ++row) {
    const uint8_t* m = &mask.pixels[static_cast<std::size_t>(row) * mask.w];
    uint8_t* out = &image.pixels[(static_cast<std::size_t>(y + row) * image.w + x) * 4];
    for (int col = col0; col < col1; ++col) {
      const unsigned cover = m[col];
      if (cover == 0) continue;
      uint8_t* px = out + static_cast<std::size_t>(col) * 4;
      // Adding 127 rounds the division: 100 towards 200 at cover 128 is 38427 / 255 = 150.
      for (int c = 0; c < 4; ++c) px[c] = static_cast<uint8_t>((px[c] * (255 - cover) + colour[c] * cover + 127) / 255);
    }
  }
}

void fill_rect(RgbaImage& image, int x0, int y0, int x1, int y1, Rgba colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image.w - 1);
  y1 = std::min(y1, image.h - 1);
  // A rectangle wholly outside the picture leaves an empty range here and draws nothing.
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      std::copy(colour.begin(), colour.end(), &image.pixels[(static_cast<std::size_t>(y) * image.w + x) * 4]);
    }
  }
}

// An edge beyond the picture is dropped, not moved to the border.
void outline_rect(RgbaImage& image, int x0, int y0, int x1, int y1, Rgba colour) {
  fill_rect(image, x0, y0, x1, y0, colour);
  fill_rect(image, x0, y1, x1, y1, colour);
  fill_rect(image, x0, y0, x0, y1, colour);
  fill_rect(image, x1, y0, x1, y1, colour);
}

}  // namespace ostrelws
