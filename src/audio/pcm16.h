#pragma once
// Signed 16-bit little-endian PCM to and from real samples on the 16-bit scale.
#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"

namespace ostrelws {

std::vector<double> pcm_to_reals(ByteView pcm);
// Clamped to -32768..32767 and truncated toward zero.
Bytes reals_to_pcm(std::span<const double> samples);

std::vector<int16_t> pcm_to_samples(ByteView pcm);
Bytes samples_to_pcm(std::span<const int16_t> samples);

}  // namespace ostrelws
