#pragma once
// A GFWX (version 1) encoder for one plane of 16-bit samples: header and metadata, the
// lifting transform (with the Bayer split when the intent is a Bayer mosaic), scalar
// quantisation, and the block layout of the coded levels.
#include <cstdint>
#include <span>
#include <vector>

#include "coefficient_coder.h"
#include "lifting.h"

namespace ostrelws::gfwx {

constexpr int kQualityLossless = 1024;
constexpr int kIntentMono = 1;
constexpr int kIntentBayerBGGR = 3;

// Values as the stream numbers them.
struct EncodeParams {
  int quality = kQualityLossless;  // 1..1024
  Filter filter = Filter::linear;
  EncoderMode encoder = EncoderMode::fast;
  int block_size = 7;    // log2 of the block edge in coefficients of a level, 2..30
  int chroma_scale = 1;  // 1..256
  int intent = kIntentBayerBGGR;
  int bit_depth = 16;  // 1..16, recorded for the decoder
  friend bool operator==(const EncodeParams&, const EncodeParams&) = default;
};

// row_stride counts samples. Each sample is shifted left by shift and saturates at 65535.
struct SampleView {
  const uint16_t* samples = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t row_stride = 0;
  int shift = 0;
};

// The whole stream, or an empty vector when an argument is out of range (sides up to 2^28).
// Throws std::bad_alloc when the picture does not fit in memory.
std::vector<uint8_t> encode(const SampleView& picture, const EncodeParams& params,
                            std::span<const uint32_t> metadata);

}  // namespace ostrelws::gfwx
