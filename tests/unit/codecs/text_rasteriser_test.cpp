/*
 * Renders short strings with render_text_png and one font built in memory, then decodes the PNG
 * with OpenCV to compare its size, offset and pixels. The expected numbers follow from the glyph
 * metrics in test_font, so changing a glyph there changes the cases that use it. Text, scale or
 * font data that cannot be drawn is expected to give an empty PNG instead of an exception.
 */
#include "codecs/text_rasteriser.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <limits>
#include <string>

#include "sif2_writer.h"

namespace ostrelws {
namespace {

using test::GlyphSpec;

constexpr uint32_t WHITE = 0xFFFFFFFF;

// 8 bpp, line height 20: 'A' a solid 10 x 10 block, 'B' a 4 x 4 block at (2, 5) advancing
// 8, 'C' hanging 3 px left, 'G' the coverage steps 0, 85, 170, 255 without advance,
// 'Z' one pixel without advance, a space without bitmap, and U+00E9 like 'A'.
const std::string& test_font() {
  // Built on the first call and shared by the tests. The default branch serves both 'A' and
  // U+00E9.
  static const std::string font = test::sif2_file(20, 8, {{' ', ' '}, {'A', 'C'}, {'G', 'G'}, {'Z', 'Z'}, {0xE9, 0xE9}},
                                                  [](uint32_t code) -> GlyphSpec {
    switch (code) {
      case ' ': return {.advance = 10};
      case 'B': return {.w = 4, .h = 4, .left = 2, .top = 5, .advance = 8, .data = test::filled(4, 4)};
      case 'C': return {.w = 4, .h = 4, .left = -3, .advance = 4, .data = test::filled(4, 4)};
      // The length is given because the first coverage byte is 0, which would end a plain C string
      // at once.
      case 'G': return {.w = 4, .h = 1, .data = std::string("\x00\x55\xAA\xFF", 4)};
      // Without an advance any number of 'Z' lands on one pixel, so the code point limit can be
      // reached without making the line wide.
      case 'Z': return {.w = 1, .h = 1, .data = test::filled(1, 1)};
      default: return {.w = 10, .h = 10, .advance = 10, .data = test::filled(10, 10)};
    }
  });
  return font;
}

cv::Mat decode(const RenderedText& r) {
  // The Mat only wraps the PNG bytes, without copying; the const_cast is there because its
  // constructor takes a non-const pointer, and imdecode just reads. IMREAD_UNCHANGED keeps the
  // alpha channel, which the Vec4b checks need.
  const cv::Mat raw(1, static_cast<int>(r.png.size()), CV_8U, const_cast<char*>(r.png.data()));
  return cv::imdecode(raw, cv::IMREAD_UNCHANGED);
}

// The picture spans the glyph boxes and the origin, and dx, dy is its top left corner. Alignments
// 1 and 2 move the line left by half and all of its width; 4 and 5 lift it by half the scaled line
// height, 10 at scale 1 and 20 at scale 2. In "CA", C covers -3 to 1 and A covers 4 to 14, hence
// width 17 and dx -3.
TEST(TextRasteriser, PlacesTheLineByAlignmentAndScale) {
  const struct {
    const char* text;
    double scale;
    int alignment;
    int w, h;
    double dx, dy;
  } cases[] = {
      {"AAAAAAAAAA", 1, 0, 100, 10, 0, 0},
      {"AAAAAAAAAA", 1, 1, 100, 10, -50, 0},
      {"AAAAAAAAAA", 1, 2, 100, 10, -100, 0},
      {"AAAAAAAAAA", 1, 3, 100, 10, 0, 0},
      {"AAAAAAAAAA", 1, 4, 100, 10, 0, -10},
      {"AAAAAAAAAA", 1, 5, 100, 10, -50, -10},
      {"A", 2, 0, 20, 20, 0, 0},
      {"A", 2, 5, 20, 20, -10, -20},
      {"A", 1.5, 0, 15, 15, 0, 0},
      {"B", 1, 0, 6, 9, 0, 0},    // the image reaches back to the origin
      {"B", 2, 0, 12, 18, 0, 0},  // a 4 x 4 glyph at (2, 5) becomes 8 x 8 at (4, 10)
      {"CA", 1, 0, 17, 10, -3, 0},
      {"B", 1, 4, 6, 5, 0, -5},   // line top at -10, glyph 5 below it
  };
  for (const auto& c : cases) {
    const RenderedText r = render_text_png(test_font(), c.text, c.scale, c.alignment, WHITE);
    const cv::Mat image = decode(r);
    ASSERT_FALSE(image.empty()) << c.text << " " << c.alignment;
    EXPECT_EQ(image.cols, c.w) << c.text << " " << c.scale << " " << c.alignment;
    EXPECT_EQ(image.rows, c.h) << c.text << " " << c.scale << " " << c.alignment;
    EXPECT_DOUBLE_EQ(r.dx, c.dx) << c.text << " " << c.alignment;
    EXPECT_DOUBLE_EQ(r.dy, c.dy) << c.text << " " << c.alignment;
  }
}

TEST(TextRasteriser, ASpaceKeepsItsGapAndScaledGlyphsStaySolid) {
  const cv::Mat line = decode(render_text_png(test_font(), "A A", 1, 0, WHITE));
  ASSERT_EQ(line.size(), cv::Size(30, 10));
  for (int x = 0; x < 30; ++x) {
    const bool gap = x >= 10 && x < 20;
    EXPECT_EQ(line.at<cv::Vec4b>(5, x), gap ? cv::Vec4b(0, 0, 0, 0) : cv::Vec4b(255, 255, 255, 255)) << x;
  }
  const cv::Mat big = decode(render_text_png(test_font(), "A", 3, 0, WHITE));
  ASSERT_EQ(big.size(), cv::Size(30, 30));
  // countNonZero takes one channel, so reshape(1) lays B, G, R and A side by side; a single
  // softened edge pixel would be counted.
  EXPECT_EQ(cv::countNonZero(big.reshape(1) != 255), 0);
}

TEST(TextRasteriser, EachPictureStartsTransparent) {
  // A larger solid picture comes first, so that pixels left over from it would show up in the
  // smaller one.
  ASSERT_FALSE(render_text_png(test_font(), std::string(50, 'A'), 1, 0, WHITE).png.empty());
  const cv::Mat small = decode(render_text_png(test_font(), "B", 1, 0, WHITE));
  ASSERT_EQ(small.size(), cv::Size(6, 9));
  // Only the 4 x 4 block is covered, with four non-zero bytes a pixel: 64 in all.
  EXPECT_EQ(cv::countNonZero(small.reshape(1)), 4 * 4 * 4);
}

// Each channel moves from its old value towards the colour by coverage / 255, rounded after each
// pass. Red at coverage 85 goes 0, 85, then 85 + 170 / 3 = 142; alpha goes 0, 43, 71. As 'G' has
// no advance, "GG" draws twice on the same four pixels.
TEST(TextRasteriser, BlendsEveryChannelIncludingAlphaByCoverage) {
  // Colour 0x80FF4000 over transparent black, then a second pass over the first.
  const cv::Mat once = decode(render_text_png(test_font(), "G", 1, 0, 0x80FF4000));
  const cv::Mat twice = decode(render_text_png(test_font(), "GG", 1, 0, 0x80FF4000));
  ASSERT_EQ(once.size(), cv::Size(4, 1));
  ASSERT_EQ(twice.size(), cv::Size(4, 1));
  const cv::Vec4b expected_once[] = {{0, 0, 0, 0}, {0, 21, 85, 43}, {0, 43, 170, 85}, {0, 64, 255, 128}};
  const cv::Vec4b expected_twice[] = {{0, 0, 0, 0}, {0, 35, 142, 71}, {0, 57, 227, 114}, {0, 64, 255, 128}};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(once.at<cv::Vec4b>(0, x), expected_once[x]) << x;  // B G R A
    EXPECT_EQ(twice.at<cv::Vec4b>(0, x), expected_twice[x]) << x;
  }
}

TEST(TextRasteriser, CodePointsPickTheGlyphsAndUnknownOnesAreDropped) {
  // The second text is split into two literals because 'A' is a hex digit and would otherwise join
  // the \xFF escape. Its width of 20 shows that the dropped byte leaves no gap.
  const struct {
    std::string text;
    int width;
  } cases[] = {
      {"A\xC3\xA9", 20},      // U+00E9
      {"A\xFF" "A", 20},      // not UTF-8
      {"A\xE2\x82\xAC", 10},  // U+20AC, not in the font
  };
  for (const auto& c : cases) EXPECT_EQ(decode(render_text_png(test_font(), c.text, 1, 0, WHITE)).cols, c.width);
}

TEST(TextRasteriser, NothingDrawableOrBeyondTheBoundsGivesAnEmptyResult) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::string font;
    std::string text;
    double scale;
    bool drawn;
  } cases[] = {
      {"empty text", test_font(), "", 1, false},
      {"only spaces", test_font(), "   ", 1, false},
      {"no glyph", test_font(), "xyz", 1, false},
      {"not a font", "SIF1 and more", "A", 1, false},
      {"font promising too much", test_font().substr(0, 30), "A", 1, false},
      {"most code points", test_font(), std::string(TEXT_MAX_CODE_POINTS, 'Z'), 1, true},
      {"too many code points", test_font(), std::string(TEXT_MAX_CODE_POINTS + 1, 'Z'), 1, false},
      {"widest line", test_font(), std::string(819, 'A'), 1, true},
      {"too wide", test_font(), std::string(820, 'A'), 1, false},
      {"too tall", test_font(), "A", 820, false},
      {"absurd scale", test_font(), "A", 1e300, false},
      {"infinite scale", test_font(), "A", inf, false},
      {"NaN scale counts as 1", test_font(), "A", nan, true},
      {"zero scale counts as 1", test_font(), "A", 0, true},
      {"negative scale counts as 1", test_font(), "A", -2, true},
      {"tiny scale", test_font(), "A", 1e-300, true},
  };
  for (const auto& c : cases) {
    const RenderedText r = render_text_png(c.font, c.text, c.scale, 0, WHITE);
    EXPECT_EQ(!r.png.empty(), c.drawn) << c.name;
    // font_error reports data that is not SIF2; the truncated font starts with the right magic and
    // gives an empty picture with no error text.
    EXPECT_EQ(r.font_error.empty(), c.font.starts_with("SIF2")) << c.name;
  }
  EXPECT_EQ(decode(render_text_png(test_font(), "A", nan, 0, WHITE)).size(), cv::Size(10, 10));
  EXPECT_EQ(render_text_png("SIF1 and more", "A", 1, 0, WHITE).font_error,
            "SIF2 PARSE ERROR: Invalid magic b'SIF1' (hex=53494631)");
}

}  // namespace
}  // namespace ostrelws
