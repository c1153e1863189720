#pragma once
// Synthetic far ends, echo paths and levels for exercising the echo cancellers.
#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"

namespace ostrelws::test {

constexpr int FRAME = 160;
constexpr int RATE = 16000;

std::vector<double> white_noise(std::size_t n, double rms, uint32_t seed);

// `delay` zero taps, then `length` taps of noise of the given rms that decays by 60 dB
// over `length`: a room's reverberant echo path.
std::vector<double> room_response(int delay, int length, double rms, uint32_t seed);

// x filtered by h, as long as x.
std::vector<double> convolve(std::span<const double> x, std::span<const double> h);

// Frame `index` of `signal` (FRAME samples) as 16-bit PCM.
Bytes pcm_frame(std::span<const double> signal, std::size_t index);

double energy(std::span<const double> v);
// 10 log10(a / b) of two energies.
double ratio_db(double a, double b);

}  // namespace ostrelws::test
