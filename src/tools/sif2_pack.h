#pragma once
// 8-bit glyph coverage quantised and packed into SIF2 rows.
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace ostrelws {

// Packs the top-left w x h pixels of `coverage` (rows `stride` bytes apart) at bpp bits
// (1, 2, 4 or 8) per pixel: each value is round(c x (2^bpp - 1) / 255), the first pixel
// of a byte in its least significant bits, every row starting on a fresh byte.
Bytes pack_coverage(const uint8_t* coverage, int w, int h, std::size_t stride, int bpp);

}  // namespace ostrelws
