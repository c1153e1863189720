/*
 * Builds SIF2 fonts from DejaVu Sans and reads them back with the project's own decoder, so
 * builder and decoder are checked against each other. The tests cover metrics, pixel values at
 * each bit depth, the choice between packed and run-length storage, codes the font lacks, and
 * refused input. Most go through build, which fixes the font and the pixel size. They need the
 * DejaVu file at the path in test_fonts.h.
 */
#include "tools/sif2_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "codecs/sif2_font.h"
#include "test_fonts.h"

namespace ostrelws {
namespace {

constexpr int PIXEL_SIZE = 24;

Sif2BuildResult build(int bpp, std::vector<CodeRange> ranges = DEFAULT_CODE_RANGES) {
  return build_sif2(test::DEJAVU_SANS, {PIXEL_SIZE, std::move(ranges), bpp});
}

TEST(Sif2Builder, DejaVuDecodesWithOneRecordPerCodeAndPlausibleMetrics) {
  const Sif2BuildResult result = build(4);
  Sif2Font font(test::as_string(result.file));

  // 95 codes from 0x20-0x7E plus 96 from 0xA0-0xFF, one record each.
  EXPECT_EQ(font.glyphs.size(), 191u);
  EXPECT_EQ(font.bpp, 4);
  EXPECT_EQ(font.max_height, result.max_height);
  EXPECT_TRUE(result.missing_codes.empty());
  EXPECT_TRUE(result.clipped_codes.empty());

  const Sif2Glyph* a = font.get_glyph('A');
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->bitmap);
  // DejaVu's capitals are 0.73 em tall and 'A' about 0.68 em wide.
  EXPECT_NEAR(a->h, 0.73 * PIXEL_SIZE, 2);
  // 0.68 * 24 is 16.3 pixels. The bitmap width gets a wider margin than the advance because it
  // depends on the outline's edges and side bearings.
  EXPECT_NEAR(a->w, 0.68 * PIXEL_SIZE, 3);
  EXPECT_NEAR(a->advance, 0.68 * PIXEL_SIZE, 1);
  // The highest 4-bit level must decode to full 255, which shows the grey scale is stretched over
  // the whole byte.
  EXPECT_TRUE(std::any_of(a->bitmap->pixels.begin(), a->bitmap->pixels.end(), [](uint8_t v) { return v == 255; }));

  const Sif2Glyph* space = font.get_glyph(' ');
  ASSERT_NE(space, nullptr);
  // A blank glyph has no bitmap but must still move the pen.
  EXPECT_EQ(space->w, 0);
  EXPECT_GT(space->advance, 0);

  // Every bitmap lies inside the line, and capitals share one baseline.
  for (const auto& [code, glyph] : font.glyphs) {
    if (glyph.w == 0) continue;
    EXPECT_GE(glyph.top, 0) << code;
    EXPECT_LE(glyph.top + glyph.h, font.max_height) << code;
  }
  // top + h is the row just below the bitmap, and both letters stand on the baseline, so the sums
  // agree even if the heights differ.
  EXPECT_EQ(font.get_glyph('H')->top + font.get_glyph('H')->h, a->top + a->h);
}

TEST(Sif2Builder, DecodedCoverageMatchesTheRenderWithinTheQuantisationStep) {
  // Rendered with the same size and ranges as build uses, so any difference comes from quantising,
  // packing or decoding.
  const RasterFont raster = rasterise_glyphs(test::DEJAVU_SANS, PIXEL_SIZE, DEFAULT_CODE_RANGES);
  // With n bits the levels lie 255 / (2^n - 1) apart. At 4 bits that is 17, so rounding to the
  // nearest level is off by at most 8; at 2 bits the step is 85 and the error at most 42.
  const struct {
    int bpp;
    int tolerance;  // half a step of the grey scale
  } cases[] = {{1, 127}, {2, 42}, {4, 8}, {8, 0}};
  for (const auto& c : cases) {
    Sif2Font font(test::as_string(build(c.bpp).file));
    EXPECT_EQ(font.bpp, c.bpp);
    int worst = 0;
    for (const RasterGlyph& expected : raster.glyphs) {
      const Sif2Glyph* glyph = font.get_glyph(expected.code);
      ASSERT_NE(glyph, nullptr);
      if (expected.width == 0 || expected.rows == 0) continue;
      ASSERT_TRUE(glyph->bitmap) << expected.code;
      // Must stop on a mismatch, since the loop below indexes both buffers with the same i.
      ASSERT_EQ(glyph->bitmap->pixels.size(), expected.coverage.size()) << expected.code;
      for (std::size_t i = 0; i < expected.coverage.size(); ++i) {
        worst = std::max(worst, std::abs(glyph->bitmap->pixels[i] - expected.coverage[i]));
      }
    }
    EXPECT_LE(worst, c.tolerance) << c.bpp << " bpp";
  }
}

TEST(Sif2Builder, StoresEachBitmapRunLengthEncodedOnlyWhenThatIsSmaller) {
  for (int bpp : {4, 8}) {
    const Sif2BuildResult result = build(bpp);
    Sif2Font font(test::as_string(result.file));
    std::vector<const Sif2Glyph*> drawn;
    for (const auto& [code, glyph] : font.glyphs) {
      if (glyph.w > 0 && glyph.h > 0) drawn.push_back(&glyph);
    }
    // The stored length is taken as the distance to the next bitmap's offset, or to the end of the
    // file for the last one. That needs the glyphs in offset order and the bitmaps back to back at
    // the end of the file.
    std::sort(drawn.begin(), drawn.end(), [](auto* x, auto* y) { return x->data_offset < y->data_offset; });
    std::size_t encoded = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const Sif2Glyph& glyph = *drawn[i];
      const std::size_t end = i + 1 < drawn.size() ? drawn[i + 1]->data_offset : result.file.size();
      const std::size_t stored = end - glyph.data_offset;
      // Each row is padded to whole bytes: 5 pixels at 4 bpp are 20 bits, so (20 + 7) / 8 gives 3
      // bytes.
      const std::size_t packed = static_cast<std::size_t>(glyph.h) * ((glyph.w * bpp + 7) / 8);
      if (glyph.rle) {
        // Strictly smaller: on a tie the packed form is kept.
        EXPECT_LT(stored, packed) << glyph.code;
        ++encoded;
      } else {
        EXPECT_EQ(stored, packed) << glyph.code;
      }
    }
    EXPECT_EQ(encoded, result.rle_glyphs);
    // Together with the next check this makes sure both storage forms occurred, so neither branch
    // above went untested.
    EXPECT_GT(encoded, 0u);
    EXPECT_LT(encoded, drawn.size());
  }
}

TEST(Sif2Builder, CodesTheFontLacksGetEmptyRecords) {
  // 0xE000 and 0xE001 are private-use codes that the font has no glyphs for. They still get
  // records, making three in total.
  const Sif2BuildResult result = build(4, {{0x41, 0x41}, {0xE000, 0xE001}});
  EXPECT_EQ(result.missing_codes, (std::vector<uint32_t>{0xE000, 0xE001}));
  Sif2Font font(test::as_string(result.file));
  ASSERT_EQ(font.glyphs.size(), 3u);
  const Sif2Glyph* missing = font.get_glyph(0xE001);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->w, 0);
  EXPECT_EQ(missing->h, 0);
  EXPECT_EQ(missing->advance, 0);
  EXPECT_FALSE(missing->bitmap);
}

TEST(Sif2Builder, RefusesAFontWhoseBitmapsPassTheSixteenBitOffsets) {
  try {
    // At 90 pixels and one byte per pixel, the bitmaps of 191 codes outgrow the 65535 that a
    // 16-bit offset can reach.
    build_sif2(test::DEJAVU_SANS, {90, DEFAULT_CODE_RANGES, 8});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The message is checked because a font that cannot be loaded throws the same exception type.
    EXPECT_NE(std::string(e.what()).find("16-bit data offset"), std::string::npos) << e.what();
  }
}

TEST(Sif2Builder, RefusesOptionsOutOfRange) {
  // In order: sizes on either side of 1 to 255, an unsupported depth, no ranges, and too many
  // codes. 0 to 0x1FFF is 8192 codes, and at 8 bytes a record the table alone takes 65536 bytes.
  const Sif2BuildOptions cases[] = {
      {0, DEFAULT_CODE_RANGES, 4},
      {256, DEFAULT_CODE_RANGES, 4},
      {PIXEL_SIZE, DEFAULT_CODE_RANGES, 3},
      {PIXEL_SIZE, {}, 4},
      {PIXEL_SIZE, {{0, 0x1FFF}}, 4},
  };
  for (const Sif2BuildOptions& options : cases) {
    EXPECT_THROW(build_sif2(test::DEJAVU_SANS, options), std::invalid_argument)
        << options.pixel_size << " px, " << options.bpp << " bpp";
  }
}

TEST(Sif2Builder, AFileThatIsNoFontIsAnError) {
  // The first path does not exist; the second names this source file, which is text and not a
  // font.
  EXPECT_THROW(build_sif2("/nonexistent/font.ttf", {PIXEL_SIZE}), std::runtime_error);
  EXPECT_THROW(build_sif2(__FILE__, {PIXEL_SIZE}), std::runtime_error);
}

}  // namespace
}  // namespace ostrelws
