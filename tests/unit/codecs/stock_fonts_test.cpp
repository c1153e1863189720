// The stock fonts shipped with the program decode and draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "codecs/sif2_font.h"
#include "codecs/text_rasteriser.h"

namespace ostrelws {
namespace {

// The parameter is a file name below STOCK_FONTS_DIR, so each font is reported as a test of its
// own.
class StockFont : public testing::TestWithParam<const char*> {};

TEST_P(StockFont, HoldsPrintableAsciiAndDrawsText) {
  const std::filesystem::path path = std::filesystem::path(STOCK_FONTS_DIR) / GetParam();
  // A font that has not been built skips the test, so a missing file does not count as a failure.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " not built yet";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  Sif2Font font(bytes);
  EXPECT_GT(font.max_height, 0);
  EXPECT_TRUE(font.bpp == 1 || font.bpp == 2 || font.bpp == 4 || font.bpp == 8) << font.bpp;
  // ASSERT stops at the first missing code, since the lookups below dereference their glyphs.
  for (uint32_t code = 32; code <= 126; ++code) ASSERT_NE(font.get_glyph(code), nullptr) << code;
  const Sif2Glyph* a = font.get_glyph('A');
  ASSERT_TRUE(a->bitmap);
  // A bitmap can exist and still be blank, so at least one pixel must have coverage.
  EXPECT_TRUE(std::any_of(a->bitmap->pixels.begin(), a->bitmap->pixels.end(), [](uint8_t v) { return v > 0; }));
  EXPECT_GT(font.get_glyph(' ')->advance, 0);

  const RenderedText text = render_text_png(bytes, "Hello, glasses!", 1.0, 0, 0xFFFFFFFF);
  EXPECT_TRUE(text.png.starts_with("\x89PNG"));
  // With alignment 0 the picture starts at the origin, or before it when a glyph hangs over to the
  // left or top, so neither offset may be positive.
  EXPECT_LE(text.dx, 0);
  EXPECT_LE(text.dy, 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, StockFont, testing::Values("stock_slot0_22px.sif2", "stock_slot1_43px.sif2"));

}  // namespace
}  // namespace ostrelws
