#pragma once
// Arithmetic on 10 ms frames of signed 16-bit PCM, shared by the speaker and the microphone.
#include <cstdint>
#include <span>

namespace ostrelws {

inline constexpr double MIC_GAIN_MAX = 6.0;

// Gain clamped to 0..6; each sample x gain truncated toward zero and clamped to int16.
// A gain of exactly 1 leaves the samples alone.
void apply_mic_gain(std::span<int16_t> samples, double gain);

// Volume in percent: below 100 each sample x volume / 100 in single precision, truncated
// toward zero; 100 and above leave the samples alone.
void apply_volume(std::span<int16_t> samples, int volume_percent);

// Root mean square over full scale (32768); 0 for no samples.
double frame_rms(std::span<const int16_t> samples);

// The meters' smoothing: 0.7 x previous + 0.3 x rms.
double smooth_level(double previous, double rms);

}  // namespace ostrelws
