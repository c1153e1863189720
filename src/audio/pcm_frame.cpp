/*
 * Scales frames in place and measures them for the level meters. No state is kept here: the caller
 * holds the previous level and passes it in with the new one.
 */
#include "audio/pcm_frame.h"

#include <algorithm>
#include <cmath>

namespace ostrelws {

void apply_mic_gain(std::span<int16_t> samples, double gain) {
  const double g = std::clamp(gain, 0.0, MIC_GAIN_MAX);
  if (g == 1.0) return;
  // At gain 6 a sample of 10000 becomes 60000 and is held at 32767 instead of wrapping.
  for (int16_t& s : samples) s = static_cast<int16_t>(std::clamp(std::trunc(s * g), -32768.0, 32767.0));
}

void apply_volume(std::span<int16_t> samples, int volume_percent) {
  const auto v = static_cast<float>(volume_percent / 100.0);
  if (v >= 1.0f) return;
  for (int16_t& s : samples) s = static_cast<int16_t>(static_cast<float>(s) * v);
}

double frame_rms(std::span<const int16_t> samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (const int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
}

// From 0, a steady rms of 0.5 gives 0.15, then 0.255.
double smooth_level(double previous, double rms) { return 0.7 * previous + 0.3 * rms; }

}  // namespace ostrelws
