// Glyph metrics beyond the record's byte fields are cut to fit instead of wrapping.
#include <gtest/gtest.h>

#include "codecs/sif2_font.h"
#include "test_fonts.h"
#include "tools/sif2_builder.h"

namespace ostrelws {
namespace {

// Every pixel is 255, so a bitmap cut to any size can be checked against a plain block of 255s.
// top counts upwards from the baseline to the bitmap's first row.
RasterGlyph solid_glyph(int width, int rows, int left, int top, int advance) {
  RasterGlyph glyph;
  glyph.code = 'A';
  glyph.present = true;
  glyph.width = width;
  glyph.rows = rows;
  glyph.bitmap_left = left;
  glyph.bitmap_top = top;
  glyph.advance = advance;
  glyph.coverage.assign(static_cast<std::size_t>(width) * rows, 255);
  return glyph;
}

TEST(Sif2Clipping, MetricsAreFittedAndTheLineHoldsEveryGlyph) {
  // A decoded top is the line's ascent minus the glyph's top: 10 - 9 = 1 in the first case. A
  // glyph reaching 14 raises the ascent to 14, and its 20 rows end 6 below the baseline, so the
  // line grows to 20 with nothing clipped. In the last case top would be 10 + 200 = 210 and is cut
  // to 127, the signed byte's limit, while the line height still becomes 210 + 4 = 214.
  const struct {
    const char* name;
    RasterGlyph glyph;
    int w, h, left, top, advance, max_height;
    bool clipped;
  } cases[] = {
      {"fits", solid_glyph(8, 10, 1, 9, 10), 8, 10, 1, 1, 10, 13, false},
      {"above the ascender raises the line top", solid_glyph(8, 20, 0, 14, 10), 8, 20, 0, 0, 10, 20, false},
      {"too wide", solid_glyph(300, 2, 0, 2, 10), 255, 2, 0, 8, 10, 13, true},
      {"far left", solid_glyph(4, 4, -200, 4, 10), 4, 4, -128, 6, 10, 13, true},
      {"huge advance", solid_glyph(4, 4, 0, 4, 400), 4, 4, 0, 6, 255, 13, true},
      {"far below the baseline", solid_glyph(4, 4, 0, -200, 10), 4, 4, 0, 127, 10, 214, true},
  };
  for (const auto& c : cases) {
    // Ascender 10 and descender -3 give a line of 13 rows unless the glyph needs more.
    const RasterFont raster{10, -3, {c.glyph}};
    const Sif2BuildResult result = assemble_sif2(raster, {{'A', 'A'}}, 8);
    EXPECT_EQ(result.clipped_codes.size(), c.clipped ? 1u : 0u) << c.name;

    Sif2Font font(test::as_string(result.file));
    EXPECT_EQ(font.max_height, c.max_height) << c.name;
    const Sif2Glyph* glyph = font.get_glyph('A');
    ASSERT_NE(glyph, nullptr) << c.name;
    EXPECT_EQ(glyph->w, c.w) << c.name;
    EXPECT_EQ(glyph->h, c.h) << c.name;
    EXPECT_EQ(glyph->left, c.left) << c.name;
    EXPECT_EQ(glyph->top, c.top) << c.name;
    EXPECT_EQ(glyph->advance, c.advance) << c.name;
    ASSERT_TRUE(glyph->bitmap) << c.name;
    EXPECT_EQ(glyph->bitmap->pixels, std::vector<uint8_t>(static_cast<std::size_t>(c.w) * c.h, 255)) << c.name;
  }
}

TEST(Sif2Clipping, GlyphsMustMatchTheRanges) {
  const RasterFont raster{10, -3, {solid_glyph(4, 4, 0, 4, 5)}};
  // The ranges name two codes but the raster holds one glyph, so records and glyphs could not be
  // paired.
  EXPECT_THROW(assemble_sif2(raster, {{'A', 'B'}}, 4), std::invalid_argument);
}

}  // namespace
}  // namespace ostrelws
