#pragma once
// Entropy coding of one level's coefficients inside one block: adaptive Golomb-Rice codes
// whose parameter follows the local magnitude, with zero runs.
#include <cstdint>

#include "bit_writer.h"
#include "lifting.h"

namespace ostrelws::gfwx {

// fast: the magnitude estimate decays along the scan; contextual: it is read from the
// already coded neighbours and parent of each coefficient (slower, smaller).
enum class EncoderMode : uint8_t { fast = 1, contextual = 2 };

// The coefficients of one level in one block: the lattice of spacing step from (x0, y0),
// clipped at (x1, y1), at the positions whose offsets are odd multiples of step in x or y.
struct Region {
  int x0, y0, x1, y1;
  int step;
};

struct CoderSetup {
  EncoderMode mode;
  int quality;  // 1024 switches the contextual run rule to its lossless form
  bool has_dc;  // the region's first sample (the image's coarsest smooth value) goes first
  bool chroma;
};

void code_region(const Plane& plane, const Region& region, const CoderSetup& setup, BitWriter& out);

}  // namespace ostrelws::gfwx
