#include "synthetic_mosaic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace ostrelws::gfwx::testing {

namespace {

struct Rgb {
  double r, g, b;
};

struct Disc {
  double cx, cy, radius;  // in units of the picture's height
  Rgb colour;
};

// A lit wall behind a few soft-edged objects, scaled with the picture so every size shows
// the same scene.
Rgb scene_colour(double u, double v, const std::array<Disc, 4>& discs) {
  Rgb c{70 + 90 * u, 80 + 70 * v, 110 - 40 * u};  // wall with a light gradient
  for (const Disc& d : discs) {
    const double dist = std::hypot(u - d.cx, v - d.cy) / d.radius;
    const double inside = std::clamp((1.0 - dist) * 12.0, 0.0, 1.0);  // soft rim
    const double shade = 0.75 + 0.25 * (1.0 - dist * dist);
    c.r += inside * (d.colour.r * shade - c.r);
    c.g += inside * (d.colour.g * shade - c.g);
    c.b += inside * (d.colour.b * shade - c.b);
  }
  if (v > 0.78) c = {c.r * 0.55 + 40, c.g * 0.55 + 30, c.b * 0.55 + 20};  // a table edge
  return c;
}

}  // namespace

std::vector<uint16_t> synthetic_bggr_mosaic(uint32_t width, uint32_t height, uint32_t seed) {
  const std::array<Disc, 4> discs{{{0.45, 0.40, 0.22, {200, 60, 50}},
                                   {0.95, 0.55, 0.30, {40, 150, 70}},
                                   {1.35, 0.35, 0.15, {230, 210, 90}},
                                   {0.20, 0.80, 0.18, {60, 90, 200}}}};
  // The engine's output is fixed by the standard, unlike its distributions: the noise is
  // a sum of four uniform draws scaled to a standard deviation of 2 levels.
  std::mt19937 rng(seed);
  auto noise = [&rng] {
    double sum = 0;
    for (int i = 0; i < 4; ++i) sum += double(rng()) / 4294967296.0;
    return (sum - 2.0) * 3.4641;
  };
  std::vector<uint16_t> cells(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const Rgb c = scene_colour(double(x) / height, double(y) / height, discs);
      // BGGR: blue at even row and column, red at odd row and column, green elsewhere.
      const double value = (y % 2 == 0 && x % 2 == 0)   ? c.b
                           : (y % 2 == 1 && x % 2 == 1) ? c.r
                                                        : c.g;
      cells[static_cast<size_t>(y) * width + x] =
          static_cast<uint16_t>(std::clamp(std::lround(value + noise()), 0L, 255L));
    }
  }
  return cells;
}

}  // namespace ostrelws::gfwx::testing
