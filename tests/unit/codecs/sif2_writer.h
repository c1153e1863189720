#pragma once
// Writes small SIF2 files for the codecs' tests: header, ranges, one record per code and
// the bitmap bytes after the records, each glyph's bytes as given.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ostrelws::test {

struct GlyphSpec {
  int w = 0;
  int h = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
  bool rle = false;
  std::string data{};  // stored bitmap bytes (packed rows, or run-length coded)
};

using CodeRange = std::pair<uint16_t, uint16_t>;

inline std::string sif2_file(int max_height, int bpp, const std::vector<CodeRange>& ranges,
                             const std::function<GlyphSpec(uint32_t code)>& glyph_for) {
  auto put = [](std::string& out, uint32_t v, int width) {
    for (int k = 0; k < width; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
  };
  std::vector<GlyphSpec> records;
  for (const auto& [first, last] : ranges) {
    for (uint32_t code = first; code <= last; ++code) records.push_back(glyph_for(code));
  }
  std::string file = "SIF2";
  put(file, max_height, 1);
  put(file, 0, 1);
  put(file, bpp, 1);
  put(file, ranges.size(), 1);
  for (const auto& [first, last] : ranges) {
    put(file, first, 2);
    put(file, last, 2);
  }
  std::size_t data_at = file.size() + 8 * records.size();
  std::string bitmaps;
  for (const GlyphSpec& g : records) {
    put(file, g.w, 1);
    put(file, g.h, 1);
    put(file, static_cast<uint8_t>(g.left), 1);
    put(file, static_cast<uint8_t>(g.top), 1);
    put(file, g.advance, 1);
    put(file, g.rle ? 1 : 0, 1);
    put(file, data_at + bitmaps.size(), 2);
    bitmaps += g.data;
  }
  return file + bitmaps;
}

// A font of one glyph, whose bitmap bytes end the file.
inline std::string one_glyph_font(int bpp, uint32_t code, const GlyphSpec& glyph, int max_height = 16) {
  return sif2_file(max_height, bpp, {{code, code}}, [&](uint32_t) { return glyph; });
}

// An 8-bpp bitmap filled with one coverage value.
inline std::string filled(int w, int h, uint8_t value = 255) {
  return std::string(static_cast<std::size_t>(w) * h, static_cast<char>(value));
}

}  // namespace ostrelws::test
