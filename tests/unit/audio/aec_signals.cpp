/*
 * Builds repeatable test signals and measures them. Seeded noise serves both as a signal and as
 * the raw taps of a decaying room response; convolving a far end with that response gives its
 * echo, which is cut into PCM frames for a canceller. Energies and their ratio in decibels then
 * tell how much is left.
 */
#include "aec_signals.h"

#include <cmath>
#include <numeric>
#include <random>

#include "audio/pcm16.h"

namespace ostrelws::test {

std::vector<double> white_noise(std::size_t n, double rms, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> normal(0.0, rms);
  std::vector<double> out(n);
  for (double& v : out) v = normal(rng);
  return out;
}

std::vector<double> room_response(int delay, int length, double rms, uint32_t seed) {
  std::vector<double> h(delay + length);
  const std::vector<double> noise = white_noise(length, rms, seed);
  // An amplitude factor of 1000 is 60 dB; halfway through the length the taps are down by 30 dB.
  const double decay = std::log(1000.0) / length;  // 60 dB of amplitude over the length
  for (int n = 0; n < length; ++n) h[delay + n] = std::exp(-decay * n) * noise[n];
  return h;
}

std::vector<double> convolve(std::span<const double> x, std::span<const double> h) {
  std::vector<double> y(x.size());
  for (std::size_t k = 0; k < h.size(); ++k) {
    if (h[k] == 0.0) continue;
    // Input before the start counts as zero, and the tail past the end of x is dropped.
    for (std::size_t n = k; n < x.size(); ++n) y[n] += h[k] * x[n - k];
  }
  return y;
}

Bytes pcm_frame(std::span<const double> signal, std::size_t index) {
  return reals_to_pcm(signal.subspan(index * FRAME, FRAME));
}

double energy(std::span<const double> v) { return std::inner_product(v.begin(), v.end(), v.begin(), 0.0); }

double ratio_db(double a, double b) { return 10.0 * std::log10(a / b); }

}  // namespace ostrelws::test
