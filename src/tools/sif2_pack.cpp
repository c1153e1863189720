/*
 * Reduces 8-bit coverage to bpp bits per pixel and packs it into byte-aligned rows.
 */
#include "tools/sif2_pack.h"

namespace ostrelws {

Bytes pack_coverage(const uint8_t* coverage, int w, int h, std::size_t stride, int bpp) {
  const unsigned max_value = (1u << bpp) - 1;
  // Rounds up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes.
  const std::size_t row_bytes = (static_cast<std::size_t>(w) * bpp + 7) / 8;
  Bytes packed(row_bytes * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = coverage + static_cast<std::size_t>(y) * stride;
    uint8_t* out = packed.data() + static_cast<std::size_t>(y) * row_bytes;
    for (int x = 0; x < w; ++x) {
      // Rounds to nearest: coverage 128 at 4 bits gives (1920 + 127) / 255 = 8.
      const unsigned value = (row[x] * max_value + 127) / 255;
      const std::size_t bit = static_cast<std::size_t>(x) * bpp;
      out[bit / 8] |= static_cast<uint8_t>(value << (bit % 8));
    }
  }
  return packed;
}

}  // namespace ostrelws
