/*
 * Checks the run-length encoder in two ways. Inputs are encoded, wrapped in a minimal one-glyph
 * font and read back through the font decoder, so the encoder is held to what that decoder
 * accepts. Fixed byte sequences then pin the tag format itself, which a round trip alone would
 * not.
 */
#include "tools/sif2_rle.h"

#include <gtest/gtest.h>

#include <string>

#include "codecs/sif2_font.h"
#include "base/byte_writers.h"
#include "test_fonts.h"

namespace ostrelws {
namespace {

Bytes repeat(std::size_t n, uint8_t value) { return Bytes(n, value); }

Bytes counting(std::size_t n) {
  Bytes out;
  // Neighbours differ by 7 modulo 256, so no two adjacent bytes match and the data offers no runs.
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(i * 7 + 1));
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Expands `encoded` with the font decoder: a one-glyph 8-bpp font whose w x h pixels are
// the original bytes. Bytes that would surface if the encoding fell short follow it.
std::vector<uint8_t> expand(const Bytes& encoded, std::size_t size) {
  // Picks the widest row up to 255 that divides the size, as width and height take one byte each:
  // 600 becomes 200 x 3.
  int w = 255;
  while (size % w != 0) --w;
  const int h = static_cast<int>(size / w);
  EXPECT_LE(h, 255);
  Bytes file = {'S', 'I', 'F', '2', 0, 0, 8, 1};
  put_le(file, 'A', 2);
  put_le(file, 'A', 2);
  // The 8 bytes still to come are six one-byte fields and this two-byte offset, so the data starts
  // at 20.
  const std::size_t data_offset = file.size() + 8;
  for (int field : {w, h, 0, 0, w, 1}) put_le(file, field, 1);
  put_le(file, data_offset, 2);
  file.insert(file.end(), encoded.begin(), encoded.end());
  // Tag for a literal of 128 bytes, matching the filler after it.
  file.push_back(0x7F);
  file.insert(file.end(), 128, 0xEE);

  Sif2Font font(test::as_string(file));
  const Sif2Glyph* glyph = font.get_glyph('A');
  if (glyph == nullptr || !glyph->bitmap) return {};
  return glyph->bitmap->pixels;
}

TEST(Sif2Rle, EncodingExpandsBackExactly) {
  const struct {
    const char* name;
    Bytes input;
  } cases[] = {
      {"one byte", {7}},
      {"short literal", {1, 2, 3, 4}},
      {"bytes with bit 7 set", {0x80, 0xFF, 0x81, 0x7F}},
      {"run of three", repeat(3, 9)},
      {"pairs stay literal", {1, 1, 2, 2, 3}},
      {"run of 128", repeat(128, 0x11)},
      {"run of 129", repeat(129, 0x11)},
      {"run of 600", repeat(600, 0)},
      {"literal of 128", counting(128)},
      {"literal of 200", counting(200)},
      {"mixed", concat({counting(5), repeat(140, 0), {3, 3}, counting(130), repeat(4, 0xF0), {0xF0}})},
      {"glyph rows", concat({repeat(6, 0), {0x10, 0xFA, 0xFF, 0xAF}, repeat(6, 0), {0x10, 0xFA, 0xFF, 0xAF}})},
  };
  for (const auto& c : cases) {
    const Bytes encoded = rle_encode(c.input);
    EXPECT_EQ(expand(encoded, c.input.size()), c.input) << c.name;
    // Literals cost one tag per 128 bytes at worst.
    EXPECT_LE(encoded.size(), c.input.size() + (c.input.size() + 127) / 128) << c.name;
  }
}

TEST(Sif2Rle, WritesRunAndLiteralTags) {
  // A run's tag is 0x80 plus length minus one (4 gives 0x83); a literal's is length minus one.
  EXPECT_EQ(rle_encode(Bytes{0x55, 0x55, 0x55, 0x55, 0xAA, 0xBB}), (Bytes{0x83, 0x55, 0x01, 0xAA, 0xBB}));
  // 300 splits into 128 + 128 + 44, and 0x80 + 43 is 0xAB.
  EXPECT_EQ(rle_encode(repeat(300, 0)), (Bytes{0xFF, 0, 0xFF, 0, 0xAB, 0}));
  EXPECT_TRUE(rle_encode(Bytes{}).empty());
}

}  // namespace
}  // namespace ostrelws
