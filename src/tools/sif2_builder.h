#pragma once
// Builds SIF2 bitmap fonts from outline fonts: anti-aliased glyphs at one pixel size,
// coverage quantised to the chosen bits per pixel, each bitmap run-length encoded when
// that is smaller.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/bytes.h"
#include "tools/code_ranges.h"
#include "tools/glyph_raster.h"

namespace ostrelws {

inline constexpr int SIF2_MAX_PIXEL_SIZE = 255;

struct Sif2BuildOptions {
  int pixel_size = 0;
  std::vector<CodeRange> ranges = DEFAULT_CODE_RANGES;
  int bpp = 4;  // 1, 2, 4 or 8
};

struct Sif2BuildResult {
  Bytes file;
  int max_height = 0;
  std::size_t drawn_glyphs = 0;  // records with a bitmap
  std::size_t rle_glyphs = 0;
  std::vector<uint32_t> missing_codes;  // not in the font: empty records with no advance
  std::vector<uint32_t> clipped_codes;  // bitmap or metrics cut to fit the record fields
};

// Throws std::invalid_argument for options out of range and std::runtime_error when the
// font cannot be read or the bitmaps would lie beyond the 16-bit data offsets.
Sif2BuildResult build_sif2(const std::filesystem::path& font_file, const Sif2BuildOptions& options);

// The file for glyphs rendered already, one per code of `ranges` in order.
Sif2BuildResult assemble_sif2(const RasterFont& font, const std::vector<CodeRange>& ranges, int bpp);

}  // namespace ostrelws
