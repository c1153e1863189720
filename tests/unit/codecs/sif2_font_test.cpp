/*
 * Builds small SIF2 fonts in memory and checks what Sif2Font makes of them. The constructor reads
 * header, ranges and records; a bitmap is decoded later, when get_glyph first asks for it, so
 * metrics are read from font.glyphs and pixels through get_glyph. Bad input has two outcomes: data
 * too short for a header, or with a wrong magic, sets parse_error and leaves the font empty, while
 * a good header followed by too few bytes throws.
 */
#include "codecs/sif2_font.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sif2_writer.h"

namespace ostrelws {
namespace {

using namespace std::string_literals;
using test::GlyphSpec;
using test::sif2_file;

struct BitmapCase {
  const char* name;
  int bpp;
  int w;
  int h;
  bool rle;
  std::string data;  // the last bytes of the file
  std::vector<uint8_t> expected;
};

// Pixels are packed from the low bit up and widened by value * 255 / (2^bpp - 1), rounded to
// nearest. In the 5 bpp row 0xFF gives 31 and then the three bits left, 7, which becomes 58 (from
// 57.58); the third pixel starts in the next byte.
TEST(Sif2Font, DecodesBitmapsOfEveryDepthAndCoding) {
  // In run-length data a tag with the top bit set repeats the next byte (tag & 0x7F) + 1 times,
  // and one without it copies tag + 1 bytes: 0x83 0x55 is four times 0x55. Runs cover packed
  // bytes, not pixels, so 0x81 0xF0 at 4 bpp fills two rows of two pixels.
  const BitmapCase cases[] = {
      {"1 bpp, pixel 8 is bit 0 of the second byte", 1, 10, 1, false, "\x05\x01"s,
       {255, 0, 255, 0, 0, 0, 0, 0, 255, 0}},
      {"2 bpp levels", 2, 4, 1, false, "\xE4", {0, 85, 170, 255}},
      {"4 bpp, 3 bytes a row, high nibble of the third ignored", 4, 5, 2, false, "\x21\x43\xF5\x98\xBA\xFC",
       {17, 34, 51, 68, 85, 136, 153, 170, 187, 204}},
      {"8 bpp as stored", 8, 3, 1, false, "\x00\x7F\xFF"s, {0, 127, 255}},
      // 3 bits: pixels at bits 0, 3 and 6 (two bits left there), the next byte after.
      {"3 bpp, no pixel straddles a byte", 3, 4, 2, false, "\xCF\x05\x00\x07"s,
       {255, 36, 109, 182, 0, 0, 0, 255}},
      {"3 bpp, a row ends at the last byte it used", 3, 3, 2, false, "\x3F\x01\xFF\xFF", {255, 255, 0, 36, 0, 0}},
      {"5 bpp, two pixels a byte", 5, 3, 1, false, "\xFF\x1F"s, {255, 58, 255}},
      {"0 bpp is all zero", 0, 3, 2, false, "\xFF\xFF"s, {0, 0, 0, 0, 0, 0}},
      {"short data reads as 0", 8, 2, 2, false, "\x11\x22\x33", {0x11, 0x22, 0x33, 0}},
      {"RLE run then literal", 8, 6, 1, true, "\x83\x55\x01\xAA\xBB", {0x55, 0x55, 0x55, 0x55, 0xAA, 0xBB}},
      {"RLE excess of the last run ignored", 8, 3, 1, true, "\x85\x11", {0x11, 0x11, 0x11}},
      {"RLE run tag as the last byte ends decoding", 8, 4, 1, true, "\x01\x22\x33\x80", {0x22, 0x33, 0, 0}},
      {"RLE literal cut by the end of the file", 8, 3, 1, true, "\x05\x44", {0x44, 0, 0}},
      {"RLE over packed 4 bpp rows", 4, 2, 2, true, "\x81\xF0", {0, 255, 0, 255}},
  };
  for (const BitmapCase& c : cases) {
    Sif2Font font(test::one_glyph_font(c.bpp, 'A', {.w = c.w, .h = c.h, .advance = 5, .rle = c.rle, .data = c.data}));
    EXPECT_EQ(font.parse_error, "") << c.name;
    const Sif2Glyph* glyph = font.get_glyph('A');
    ASSERT_NE(glyph, nullptr) << c.name;
    ASSERT_TRUE(glyph->bitmap) << c.name;
    EXPECT_EQ(glyph->bitmap->w, c.w) << c.name;
    EXPECT_EQ(glyph->bitmap->h, c.h) << c.name;
    EXPECT_EQ(glyph->bitmap->pixels, c.expected) << c.name;
  }
}

TEST(Sif2Font, RecordsFollowTheRangesInFileOrder) {
  // The advance doubles as the record's position: 0x20 to 0x7E take records 0 to 94, so 0xA0 must
  // be record 95.
  int record = 0;
  const std::string file = sif2_file(24, 4, {{0x20, 0x7E}, {0xA0, 0xFF}}, [&](uint32_t) {
    return GlyphSpec{.w = 1, .h = 1, .left = -2, .top = -3, .advance = record++, .data = "\x0F"};
  });
  Sif2Font font(file);
  EXPECT_EQ(font.max_height, 24);
  EXPECT_EQ(font.bpp, 4);
  ASSERT_EQ(font.glyphs.size(), 95u + 96u);
  EXPECT_EQ(font.glyphs.at(0x20).advance, 0);
  EXPECT_EQ(font.glyphs.at(0x7E).advance, 94);
  EXPECT_EQ(font.glyphs.at(0xA0).advance, 95);
  // 190 is above 127, so the advance has to be read as an unsigned byte, while left and top are
  // signed.
  EXPECT_EQ(font.glyphs.at(0xFF).advance, 190);
  EXPECT_EQ(font.glyphs.count(0x7F), 0u);
  EXPECT_EQ(font.glyphs.at(0xA0).left, -2);
  EXPECT_EQ(font.glyphs.at(0xA0).top, -3);
}

TEST(Sif2Font, LaterRecordsReplaceEarlierOnesAndReversedRangesAreEmpty) {
  // Records 1 and 2 go to A and B, the reversed range has none, and 3 and 4 go to B and C, so B
  // ends with 3.
  int record = 0;
  const std::string file = sif2_file(8, 8, {{0x41, 0x42}, {0x50, 0x40}, {0x42, 0x43}}, [&](uint32_t) {
    return GlyphSpec{.advance = ++record};
  });
  Sif2Font font(file);
  ASSERT_EQ(font.glyphs.size(), 3u);
  EXPECT_EQ(font.glyphs.at('A').advance, 1);
  EXPECT_EQ(font.glyphs.at('B').advance, 3);
  EXPECT_EQ(font.glyphs.at('C').advance, 4);
}

TEST(Sif2Font, AGlyphWithoutSizeKeepsItsAdvanceAndHasNoBitmap) {
  Sif2Font font(test::one_glyph_font(4, ' ', {.w = 0, .h = 12, .advance = 7}));
  // Null means the code has no record; a glyph without size is still returned, so callers must
  // test the bitmap separately.
  EXPECT_EQ(font.get_glyph('A'), nullptr);
  const Sif2Glyph* space = font.get_glyph(' ');
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->advance, 7);
  EXPECT_FALSE(space->bitmap);
}

TEST(Sif2Font, BitmapsAreDecodedOnFirstUseAndKept) {
  Sif2Font font(test::one_glyph_font(8, 'A', {.w = 2, .h = 1, .data = "\x01\x02"}));
  EXPECT_FALSE(font.glyphs.at('A').decoded);
  EXPECT_FALSE(font.glyphs.at('A').bitmap);
  const Sif2Glyph* first = font.get_glyph('A');
  // These are the glyph's two stored bytes; decoding them again would give 9, 9.
  font.data.replace(font.data.size() - 2, 2, "\x09\x09");
  const Sif2Glyph* again = font.get_glyph('A');
  EXPECT_EQ(first, again);
  EXPECT_EQ(again->bitmap->pixels, (std::vector<uint8_t>{1, 2}));
}

TEST(Sif2Font, ForeignOrShortDataGivesNoGlyphsAndAParseError) {
  // The magic is printed like a Python bytes literal, in double quotes when it holds a single
  // quote, and only its four bytes are shown.
  const struct {
    std::string data;
    std::string log;
  } cases[] = {
      {"", "SIF2 PARSE ERROR: Data too short (0 bytes)"},
      {"SIF2\x10\x00\x08"s, "SIF2 PARSE ERROR: Data too short (7 bytes)"},
      {"SIF1\x10\x00\x08\x00"s, "SIF2 PARSE ERROR: Invalid magic b'SIF1' (hex=53494631)"},
      {"\x00\x01'A\x10\x00\x08\x00"s, "SIF2 PARSE ERROR: Invalid magic b\"\\x00\\x01'A\" (hex=00012741)"},
      {"\x89PNG\r\n\x1a\n", "SIF2 PARSE ERROR: Invalid magic b'\\x89PNG' (hex=89504e47)"},
  };
  for (const auto& c : cases) {
    Sif2Font font(c.data);
    EXPECT_TRUE(font.glyphs.empty()) << c.log;
    EXPECT_EQ(font.max_height, 0) << c.log;
    EXPECT_EQ(font.bpp, 0) << c.log;
    EXPECT_EQ(font.get_glyph('A'), nullptr) << c.log;
    EXPECT_EQ(font.parse_error, c.log);
  }
}

TEST(Sif2Font, AHeaderPromisingMoreThanTheFileHoldsThrows) {
  // These glyphs store no bitmap bytes, so dropping the file's last byte cuts the last record.
  const std::string whole = sif2_file(8, 8, {{'A', 'C'}}, [](uint32_t) { return GlyphSpec{.advance = 1}; });
  // Ranges cut off, the last record cut short, and every code of 255 ranges in a tiny file.
  std::string many_ranges = "SIF2\x08\x00\x08\xFF"s;
  // 255 ranges of 65536 codes promise 16,711,680 records of 8 bytes in a file of 1028 bytes.
  for (int i = 0; i < 255; ++i) many_ranges += "\x00\x00\xFF\xFF"s;
  const std::string cases[] = {
      "SIF2\x08\x00\x08\x02\x41\x00\x41\x00"s,
      whole.substr(0, whole.size() - 1),
      many_ranges,
  };
  for (const std::string& data : cases) EXPECT_THROW(Sif2Font{data}, std::runtime_error) << data.size();
  EXPECT_EQ(Sif2Font(whole).glyphs.size(), 3u);
}

}  // namespace
}  // namespace ostrelws
