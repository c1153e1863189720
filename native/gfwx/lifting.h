#pragma once
// The wavelet stage: in-place integer lifting over a lattice of a plane, and the scalar
// quantiser that follows it. Both work on the lattice of samples at (x0 + i * step,
// y0 + j * step) and double the step at each level.
#include <cstdint>

namespace ostrelws::gfwx {

enum class Filter : uint8_t { linear = 0, cubic = 1 };

// A row-major plane of transform coefficients.
struct Plane {
  int32_t* data;
  int width;
  int height;
  int32_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * width; }
};

// Forward transform of the region from (x0, y0) to the plane's far corner, starting at
// lattice spacing step: at each level, every row then every column is split into a
// detail (odd positions) and a smooth part (even positions).
void lift(const Plane& plane, int x0, int y0, int step, Filter filter);

// Scales the details of each level by quality / 2^max_quality_log2 (truncating), starting
// at spacing step with the given quality and doubling it each level; a level whose quality,
// raised to at least floor_quality, reaches 2^max_quality_log2 is left exact, and so are all
// coarser levels.
void quantise(const Plane& plane, int x0, int y0, int step, int quality, int floor_quality,
              int max_quality_log2);

}  // namespace ostrelws::gfwx
