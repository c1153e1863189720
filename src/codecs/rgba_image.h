#pragma once
// A plain RGBA picture and the few drawing steps the codecs need on it.
#include <array>
#include <cstdint>
#include <vector>

namespace ostrelws {

struct GreyBitmap;

using Rgba = std::array<uint8_t, 4>;

struct RgbaImage {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> pixels;  // w x h x 4, row-major, R G B A
};

RgbaImage make_rgba_image(int w, int h, Rgba fill);

// Every channel, alpha included, moves from its value c towards the colour by the mask
// value m: c x (1 - m/255) + colour x m/255, rounded. The mask's top-left lands at (x, y);
// parts outside the picture are clipped.
void blend_mask(RgbaImage& image, const GreyBitmap& mask, int x, int y, Rgba colour);

// Corners inclusive, as (x0, y0) .. (x1, y1); clipped to the picture.
void fill_rect(RgbaImage& image, int x0, int y0, int x1, int y1, Rgba colour);
// A one-pixel frame along the rectangle's border.
void outline_rect(RgbaImage& image, int x0, int y0, int x1, int y1, Rgba colour);

}  // namespace ostrelws
