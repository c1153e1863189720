#pragma once
// A webcam-like test picture made here rather than shipped: smooth shapes and gradients with
// mild sensor noise, sampled as a BGGR Bayer mosaic of 8-bit values in 16-bit cells.
#include <cstdint>
#include <vector>

namespace ostrelws::gfwx::testing {

// Deterministic for a given size and seed; width x height cells, row-major.
std::vector<uint16_t> synthetic_bggr_mosaic(uint32_t width, uint32_t height, uint32_t seed = 1);

}  // namespace ostrelws::gfwx::testing
