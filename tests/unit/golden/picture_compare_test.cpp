/*
 * Checks picture comparison from end to end: the count of differing pixels, the verdict, the PSNR,
 * the difference picture and the messages. The tests build plain pictures in memory, some with
 * single pixels repainted, and pass the picture under test first and the golden one second. The
 * result is optional, and two sizes that differ give an empty one.
 */
#include "golden/picture_compare.h"

#include <cmath>

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

const Rgba GREY = {120, 90, 60, 255};

RgbaImage with_pixel(RgbaImage image, int x, int y, Rgba colour) {
  // Pixels lie row by row, four bytes each: (1, 1) in a picture 8 wide starts at byte (1 * 8 + 1)
  // * 4 = 36.
  for (int c = 0; c < 4; ++c) image.pixels[(static_cast<std::size_t>(y) * image.w + x) * 4 + c] = colour[c];
  return image;
}

Rgba pixel(const RgbaImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.w + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(ComparePictures, CountsPixelsBeyondTheToleranceAndMatchesWithinTheAllowedCount) {
  const RgbaImage golden = make_rgba_image(8, 4, GREY);
  // Red goes up by nine in one pixel and alpha down by nine in the other, so both directions and
  // the alpha channel must count. Tolerance 8 counts both pixels, tolerance 9 neither.
  const RgbaImage nine_up = with_pixel(with_pixel(golden, 1, 1, {129, 90, 60, 255}), 6, 3, {120, 90, 60, 246});
  struct Case {
    const char* what;
    RgbaImage picture;
    CompareLimits limits;
    int64_t differing;
    bool match;
  };
  const Case cases[] = {
      {"identical", golden, {}, 0, true},
      {"two pixels nine levels off, tolerance 8", nine_up, {.tolerance = 8}, 2, false},
      {"the same, tolerance 9", nine_up, {.tolerance = 9}, 0, true},
      {"the same, two pixels allowed", nine_up, {.tolerance = 8, .max_differing = 2}, 2, true},
      {"the same, one pixel allowed", nine_up, {.tolerance = 8, .max_differing = 1}, 2, false},
  };
  for (const Case& c : cases) {
    const auto result = compare_pictures(c.picture, golden, c.limits);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->differing, c.differing) << c.what;
    EXPECT_EQ(result->match, c.match) << c.what;
  }
}

TEST(ComparePictures, PsnrIsNoneForIdenticalPicturesAndOverEveryChannelOtherwise) {
  const RgbaImage golden = make_rgba_image(1, 1, {0, 0, 0, 255});
  EXPECT_FALSE(compare_pictures(golden, golden, {})->psnr);
  // One channel of four a full 255 off: the mean squared error is 255^2 / 4.
  const auto off = compare_pictures(make_rgba_image(1, 1, {255, 0, 0, 255}), golden, {});
  ASSERT_TRUE(off->psnr);
  // The peak squared over that error is 255^2 / (255^2 / 4) = 4, about 6.02 dB.
  EXPECT_NEAR(*off->psnr, 10.0 * std::log10(4.0), 1e-9);
}

TEST(ComparePictures, TheDifferencePictureMarksDifferingPixelsRedOverTheDimmedPicture) {
  const RgbaImage golden = make_rgba_image(4, 2, GREY);
  const RgbaImage moved = with_pixel(golden, 2, 1, {255, 255, 255, 255});
  const auto result = compare_pictures(moved, golden, {});
  ASSERT_TRUE(result);
  EXPECT_EQ(pixel(result->difference, 2, 1), (Rgba{255, 0, 0, 255}));
  // Dimming divides each colour by three (120, 90, 60 become 40, 30, 20) and leaves alpha at 255.
  EXPECT_EQ(pixel(result->difference, 0, 0), (Rgba{40, 30, 20, 255}));
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the PSNR figure open.
  EXPECT_EQ(comparison_summary(*result).rfind("1 pixels differ, too many (PSNR ", 0), 0u) << comparison_summary(*result);
}

TEST(ComparePictures, PicturesOfDifferentSizesAreNotCompared) {
  const RgbaImage hud = make_rgba_image(640, 400, GREY);
  const RgbaImage small = make_rgba_image(320, 200, GREY);
  EXPECT_FALSE(compare_pictures(hud, small, {}));
  EXPECT_EQ(size_mismatch(hud, small), "640 x 400 against a golden picture of 320 x 200");
}

}  // namespace
}  // namespace ostrelws
