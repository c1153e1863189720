#pragma once
// Decoder of the glasses' SIF2 bitmap fonts: metrics are parsed up front, each glyph's
// coverage bitmap is decoded on first use and kept.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrelws {

// 8-bit coverage, row-major, w x h bytes.
struct GreyBitmap {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> pixels;
};

struct Sif2Glyph {
  uint32_t code = 0;
  int w = 0;
  int h = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
  bool rle = false;
  uint32_t data_offset = 0;
  bool decoded = false;
  std::optional<GreyBitmap> bitmap;  // none when w or h is 0
};

class Sif2Font {
 public:
  // Short or foreign data gives a font without glyphs and a `parse_error` for the log; a
  // header that promises more records than the data holds throws std::runtime_error.
  explicit Sif2Font(std::string data);

  // The glyph for a code with its bitmap decoded, or nullptr.
  const Sif2Glyph* get_glyph(uint32_t char_code);
  std::optional<GreyBitmap> _decode_bitmap(const Sif2Glyph& glyph) const;

  std::string data;
  std::string parse_error;  // a log line; empty when the data is a SIF2 font
  int max_height = 0;
  int bpp = 0;
  std::map<uint32_t, Sif2Glyph> glyphs;
};

}  // namespace ostrelws
