#pragma once
// Anti-aliased glyph images of an outline font (TrueType, OpenType, WOFF) at one pixel
// size, for the SIF2 builder.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/code_ranges.h"

namespace ostrelws {

struct RasterGlyph {
  uint32_t code = 0;
  bool present = false;  // the font maps the code to a glyph
  int width = 0;
  int rows = 0;
  int bitmap_left = 0;  // from the pen position
  int bitmap_top = 0;   // of the top row above the baseline
  int advance = 0;      // whole pixels
  std::vector<uint8_t> coverage;  // width x rows, 0..255, row-major
};

struct RasterFont {
  int ascender = 0;   // pixels above the baseline, rounded up
  int descender = 0;  // pixels below the baseline (negative), rounded down
  std::vector<RasterGlyph> glyphs;  // one per code of the ranges, in range order
};

// Throws std::runtime_error when the font cannot be opened, sized or rendered.
RasterFont rasterise_glyphs(const std::filesystem::path& font_file, int pixel_size,
                            const std::vector<CodeRange>& ranges);

}  // namespace ostrelws
