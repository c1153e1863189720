/*
 * Renders glyph tables from small fonts built in memory and checks the log lines, the saved PNG's
 * pixels and the cases that give no table. The expected coordinates are worked out from the glyph
 * sizes, so they hold only while the font below and the renderer's paddings agree. The label tests
 * draw straight onto a canvas and measure the ink, once with the built-in font and once with an
 * installed TrueType font. Tests that write files do so by relative path inside a temporary
 * working directory.
 */
#include "codecs/font_table.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "codecs/label_font.h"
#include "sif2_writer.h"
#include "temp_cwd.h"

namespace ostrelws {
namespace {

using test::GlyphSpec;

// Printable ASCII of 10 x 12 blocks, 'W' 60 px wide (so the cell width does not depend
// on the label font), the space without bitmap, 'A' with an all-zero bitmap.
std::string printable_font() {
  return test::sif2_file(14, 8, {{32, 126}}, [](uint32_t code) -> GlyphSpec {
    if (code == ' ') return {.advance = 5};
    if (code == 'W') return {.w = 60, .h = 12, .advance = 60, .data = test::filled(60, 12)};
    return {.w = 10, .h = 12, .advance = 10, .data = test::filled(10, 12, code == 'A' ? 0 : 255)};
  });
}

// As the cache inspector prints the table's lines.
void to_stdout(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

// OpenCV loads the PNG as BGRA, so red and blue are swapped to let the expectations read as RGBA.
// The arguments are x then y, while at() takes the row first.
cv::Vec4b rgba_at(const cv::Mat& bgra, int x, int y) {
  const cv::Vec4b p = bgra.at<cv::Vec4b>(y, x);
  return {p[2], p[1], p[0], p[3]};
}

TEST(FontTable, PrintableGlyphsFillSixteenColumnsOfSixRows) {
  test::TempCwd cwd;
  Sif2Font font(printable_font());
  testing::internal::CaptureStdout();
  ASSERT_TRUE(render_font_table(font, "table.png", to_stdout));
  const std::string printed = testing::internal::GetCapturedStdout();
  // The 95 glyphs are codes 32 to 126 inclusive. Warnings name the code in hex, so 41 is 'A',
  // whose bitmap is all zeros, and 42 is the filled 'B', which must not be reported.
  EXPECT_NE(printed.find("DEBUG: Rendering font table. BPP=8, MaxH=14, Glyphs=95\n"), std::string::npos);
  EXPECT_NE(printed.find("WARN: Glyph 41 (10x12) has EMPTY bitmap (all zeros)!\n"), std::string::npos);
  EXPECT_NE(printed.find("DEBUG: Saved font table to table.png\n"), std::string::npos);
  EXPECT_EQ(printed.find("WARN: Glyph 42"), std::string::npos);

  // Cell: 60 + 12 wide; glyph area max(12, 14) + 12 + a 32 px label strip high.
  const cv::Mat table = cv::imread("table.png", cv::IMREAD_UNCHANGED);
  // IMREAD_UNCHANGED keeps the alpha channel; the default mode would drop it and give three
  // channels.
  ASSERT_EQ(table.type(), CV_8UC4);
  // 95 glyphs in 16 columns need 6 rows, the last one short by a cell, which makes the picture
  // 1152 x 348.
  ASSERT_EQ(table.size(), cv::Size(16 * 72, 6 * 58));
  EXPECT_EQ(rgba_at(table, 0, 0), cv::Vec4b(50, 50, 50, 255));

  // 'B' is drawn code 34: row 2, column 2; its cell starts at (149, 121).
  const int x = 2 * 72 + 5, y = 2 * 58 + 5;
  // Half of the 12 px padding comes first, then the glyph is centred in the 60 x 14 area: (60 -
  // 10) / 2 = 25 across and (14 - 12) / 2 = 1 down. So 'B' covers (180, 128) to (189, 139).
  const int gx = x + 6 + 25, gy = y + 6 + 1;
  EXPECT_EQ(rgba_at(table, gx, gy), cv::Vec4b(255, 255, 255, 255));
  EXPECT_EQ(rgba_at(table, gx + 9, gy + 11), cv::Vec4b(255, 255, 255, 255));
  EXPECT_EQ(rgba_at(table, gx + 10, gy + 12), cv::Vec4b(50, 50, 50, 255));
  // The grey outline leaves a one-pixel gap around the glyph: offsets -1 and +10 are background,
  // -2 and +11 are the line.
  EXPECT_EQ(rgba_at(table, gx - 2, gy - 2), cv::Vec4b(100, 100, 100, 255));
  EXPECT_EQ(rgba_at(table, gx + 11, gy + 13), cv::Vec4b(100, 100, 100, 255));

  // Label strip from (x - 2, y + 26) to (x + 65, y + 51), with light ink inside.
  EXPECT_EQ(rgba_at(table, x - 2, y + 26), cv::Vec4b(80, 80, 80, 255));
  EXPECT_EQ(rgba_at(table, x + 65, y + 51), cv::Vec4b(80, 80, 80, 255));
  EXPECT_EQ(rgba_at(table, x - 1, y + 27), cv::Vec4b(40, 40, 40, 255));
  cv::Mat strip;
  // The cut leaves out the strip's border, so only the fill of 40 and the label's ink are
  // measured. A peak of exactly 220 shows that text was drawn at its full colour.
  cv::extractChannel(table(cv::Rect(x - 1, y + 27, 66, 24)), strip, 0);
  double brightest = 0;
  cv::minMaxLoc(strip, nullptr, &brightest);
  EXPECT_EQ(brightest, 220);
}

TEST(FontTable, NothingPrintableGivesNoTable) {
  test::TempCwd cwd;
  const struct {
    std::string font;
    const char* message;
  } cases[] = {
      {test::one_glyph_font(8, 127, {.w = 2, .h = 2, .data = test::filled(2, 2)}),
       "WARN: No glyphs in 0x20-0x7E range.\n"},
      {test::sif2_file(8, 8, {{0xA0, 0xFF}, {0x10, 0x1F}}, [](uint32_t) { return GlyphSpec{}; }),
       "WARN: No glyphs in 0x20-0x7E range.\n"},
      {"SIF1 not a font", "WARN: Font has no glyphs.\n"},
  };
  for (const auto& c : cases) {
    Sif2Font font(c.font);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(render_font_table(font, "table.png", to_stdout));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_FALSE(std::filesystem::exists("table.png"));
  }
}

TEST(FontTable, AnUnwritablePathThrows) {
  test::TempCwd cwd;
  Sif2Font font(printable_font());
  testing::internal::CaptureStdout();
  EXPECT_THROW(render_font_table(font, "missing_dir/table.png", to_stdout), std::runtime_error);
  // Ends the capture and drops its text; gtest allows just one stdout capture at a time, so the
  // next test could not start its own.
  testing::internal::GetCapturedStdout();
}

// The label's ink: its bounding box and brightest red on a dark canvas.
std::pair<cv::Rect, int> label_ink(const LabelFont& font) {
  RgbaImage canvas = make_rgba_image(80, 40, {40, 40, 40, 255});
  font.draw(canvas, 4, 4, "4A", {220, 220, 220, 255});
  // The Mat wraps the canvas pixels without copying them, so canvas must outlive it. The data is
  // RGBA here, which makes channel 0 red.
  const cv::Mat rgba(canvas.h, canvas.w, CV_8UC4, canvas.pixels.data());
  cv::Mat red;
  cv::extractChannel(rgba, red, 0);
  double brightest = 0;
  cv::minMaxLoc(red, nullptr, &brightest);
  // Everything brighter than the background of 40 counts as ink, including the soft edges of
  // smoothed text.
  return {cv::boundingRect(red > 40), static_cast<int>(brightest)};
}

TEST(FontTable, LabelsFallBackToTheBuiltInFontScaledToTheLabelHeight) {
  for (const auto& candidates : {std::vector<std::filesystem::path>{},
                                 std::vector<std::filesystem::path>{"/nonexistent/DejaVuSansMono.ttf"}}) {
    const LabelFont font(candidates);
    EXPECT_FALSE(font.truetype());
    const auto [box, brightest] = label_ink(font);
    // The text was drawn at y = 4, so the ink must start on that very row and be exactly LABEL_PX
    // high.
    EXPECT_EQ(box.y, 4);
    EXPECT_EQ(box.height, LABEL_PX);
    EXPECT_GE(box.x, 4);
    EXPECT_EQ(brightest, 220);
  }
}

TEST(FontTable, LabelsUseTheFirstTrueTypeFontFound) {
  // Which fonts are installed depends on the machine, so the test is skipped without one, and the
  // limits below are loose enough for different typefaces.
  if (label_font_candidates().empty()) GTEST_SKIP() << "no DejaVu or Arial installed";
  const LabelFont font(label_font_candidates());
  ASSERT_TRUE(font.truetype());
  EXPECT_GT(font.text_width("FF"), 10);
  EXPECT_LT(font.text_width("FF"), 40);
  const auto [box, brightest] = label_ink(font);
  EXPECT_GT(box.height, 10);
  EXPECT_LE(box.y + box.height, 4 + LABEL_PX + 2);
  EXPECT_EQ(brightest, 220);
}

}  // namespace
}  // namespace ostrelws
