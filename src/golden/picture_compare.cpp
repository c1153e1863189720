/*
 * Compares two pictures of equal size in one pass over their pixels, counting those beyond the
 * tolerance, summing the squared error for the PSNR and painting the difference picture. The count
 * alone decides the match; the PSNR is only reported.
 */
#include "golden/picture_compare.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace ostrelws {

namespace {

// The HUD under the red marks, at a third of its brightness: still readable, never red-looking.
constexpr int DIM_DIVISOR = 3;
constexpr Rgba DIFFERENCE_RED = {255, 0, 0, 255};

}  // namespace

std::optional<PictureComparison> compare_pictures(const RgbaImage& picture, const RgbaImage& golden,
                                                  const CompareLimits& limits) {
  if (picture.w != golden.w || picture.h != golden.h) return std::nullopt;
  PictureComparison out;
  // Starts out opaque, because the loop writes only the three colour channels of a pixel that
  // counts as equal.
  out.difference = make_rgba_image(picture.w, picture.h, {0, 0, 0, 255});
  const std::size_t count = static_cast<std::size_t>(picture.w) * static_cast<std::size_t>(picture.h);
  double squared = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* a = &picture.pixels[i * 4];
    const uint8_t* b = &golden.pixels[i * 4];
    uint8_t* d = &out.difference.pixels[i * 4];
    // The largest distance over the four channels, alpha included: with a tolerance of 2,
    // distances of 1, 3, 0 and 0 make the pixel differ.
    int furthest = 0;
    for (int c = 0; c < 4; ++c) {
      const int delta = std::abs(a[c] - b[c]);
      // Summed for pixels within the tolerance too, so there can be a PSNR while no pixel counts
      // as differing.
      squared += static_cast<double>(delta) * delta;
      if (delta > furthest) furthest = delta;
    }
    if (furthest > limits.tolerance) {
      ++out.differing;
      for (int c = 0; c < 4; ++c) d[c] = DIFFERENCE_RED[c];
    } else {
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(a[c] / DIM_DIVISOR);
    }
  }
  // Identical or empty pictures leave the sum at zero, which would mean dividing by zero below. A
  // single pixel with one channel off by 255 has a mean of 65025 / 4, which gives about 6.0 dB.
  if (squared > 0.0) {
    const double mse = squared / (static_cast<double>(count) * 4.0);
    out.psnr = 10.0 * std::log10(255.0 * 255.0 / mse);
  }
  out.match = out.differing <= limits.max_differing;
  return out;
}

std::string size_mismatch(const RgbaImage& picture, const RgbaImage& golden) {
  return fmt::format("{} x {} against a golden picture of {} x {}", picture.w, picture.h, golden.w, golden.h);
}

std::string comparison_summary(const PictureComparison& comparison) {
  if (comparison.differing == 0) return "match";
  const std::string psnr = comparison.psnr ? fmt::format("{:.1f} dB", *comparison.psnr) : "identical";
  const std::string verdict = comparison.match ? "within the allowed count" : "too many";
  return fmt::format("{} pixels differ, {} (PSNR {})", comparison.differing, verdict, psnr);
}

}  // namespace ostrelws
