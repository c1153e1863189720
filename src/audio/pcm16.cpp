/*
 * Converts between little-endian byte pairs and samples with shifts, so the result does not depend
 * on the host's byte order. The real-valued functions go through the int16 ones.
 */
#include "audio/pcm16.h"

#include <algorithm>

namespace ostrelws {

std::vector<int16_t> pcm_to_samples(ByteView pcm) {
  // An odd last byte is dropped.
  std::vector<int16_t> out(pcm.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Low byte first: 0x34 0x12 gives 0x1234, and 0x00 0x80 gives -32768.
    out[i] = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
  }
  return out;
}

Bytes samples_to_pcm(std::span<const int16_t> samples) {
  Bytes out(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto u = static_cast<uint16_t>(samples[i]);
    out[2 * i] = static_cast<uint8_t>(u & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
  return out;
}

std::vector<double> pcm_to_reals(ByteView pcm) {
  const std::vector<int16_t> samples = pcm_to_samples(pcm);
  return {samples.begin(), samples.end()};
}

Bytes reals_to_pcm(std::span<const double> samples) {
  std::vector<int16_t> out(samples.size());
  // The clamp must precede the cast, as converting an out-of-range double is undefined.
  std::transform(samples.begin(), samples.end(), out.begin(),
                 [](double v) { return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)); });
  return samples_to_pcm(out);
}

}  // namespace ostrelws
