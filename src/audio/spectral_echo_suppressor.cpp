/*
 * Takes the far-end sound out of a microphone signal one frequency bin at a time. process delays
 * the reference and queues both signals, and analyse_one_frame turns each full frame of F samples
 * into H finished output samples. mic_input_ and ref_input_ grow and shrink by the same amounts,
 * so each frame pairs samples of the same position. Blocks need not match F or H; output_queue_
 * evens out the difference.
 */
#include "audio/spectral_echo_suppressor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrelws {
namespace {

constexpr double TINY = 0.000001;

void drop_front(std::vector<double>& v, std::size_t n) { v.erase(v.begin(), v.begin() + static_cast<long>(n)); }

}  // namespace

SpectralEchoSuppressor::SpectralEchoSuppressor(int delay, double oversub, double floor)
    : delay_(std::max(delay, 0)),
      oversub_(oversub),
      floor_(floor),
      fft_(F),
      window_(F),
      delay_line_(delay_),
      overlap_sum_(F),
      window_sum_(F),
      time_(F),
      mic_spectrum_(F / 2 + 1),
      ref_spectrum_(F / 2 + 1) {
  for (int n = 0; n < F; ++n) window_[n] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (F - 1));
}

void SpectralEchoSuppressor::set_params(std::optional<int> delay_samples, std::optional<double> oversub) {
  if (oversub) oversub_ = *oversub;
  if (delay_samples) {
    const int delay = std::max(*delay_samples, 0);
    // Refilling the line for an unchanged delay would blank the reference for delay_ samples.
    if (delay != delay_) {
      delay_ = delay;
      delay_line_.assign(delay_, 0.0);
    }
  }
}

std::vector<double> SpectralEchoSuppressor::process(std::span<const double> mic, std::span<const double> ref) {
  const std::size_t n = mic.size();
  // The reference, cut or padded to the block, joins the delay line; the block's length leaves it.
  delay_line_.insert(delay_line_.end(), ref.begin(), ref.begin() + static_cast<long>(std::min(n, ref.size())));
  // Between calls the line holds exactly delay_ samples. With a delay of 1280 and blocks of 160, a
  // reference sample reaches ref_input_ eight calls later.
  delay_line_.resize(delay_ + n, 0.0);
  ref_input_.insert(ref_input_.end(), delay_line_.begin(), delay_line_.begin() + static_cast<long>(n));
  drop_front(delay_line_, n);
  mic_input_.insert(mic_input_.end(), mic.begin(), mic.end());

  while (mic_input_.size() >= static_cast<std::size_t>(F)) analyse_one_frame();

  std::vector<double> out(n);
  if (output_queue_.size() >= n) {
    std::copy_n(output_queue_.begin(), n, out.begin());
    drop_front(output_queue_, n);
  } else {
    // Too little output yet: silence goes in front. With blocks of 160 the first three calls
    // return silence; the fourth has 640 samples, yields two hops (256), returns 160 and keeps 96.
    std::copy(output_queue_.begin(), output_queue_.end(), out.end() - static_cast<long>(output_queue_.size()));
    output_queue_.clear();
  }
  return out;
}

void SpectralEchoSuppressor::analyse_one_frame() {
  std::transform(mic_input_.begin(), mic_input_.begin() + F, window_.begin(), time_.begin(), std::multiplies<>());
  fft_.forward(time_, mic_spectrum_);
  std::transform(ref_input_.begin(), ref_input_.begin() + F, window_.begin(), time_.begin(), std::multiplies<>());
  fft_.forward(time_, ref_spectrum_);

  for (std::size_t k = 0; k < mic_spectrum_.size(); ++k) {
    // With oversub_ 2, a microphone magnitude of 1 and a reference of 0.25 give a gain of 0.5;
    // from 0.5 upwards the reference pushes the bin down to floor_.
    const double gain =
        std::clamp(1.0 - oversub_ * std::abs(ref_spectrum_[k]) / (std::abs(mic_spectrum_[k]) + TINY), floor_, 1.0);
    mic_spectrum_[k] *= gain;
  }
  fft_.inverse(mic_spectrum_, time_);
  for (int i = 0; i < F; ++i) {
    overlap_sum_[i] += time_[i] * window_[i];
    window_sum_[i] += window_[i] * window_[i];
  }
  // The next frame starts H samples later, so nothing more will be added to these. Dividing by the
  // summed squared window undoes both windowings, also at the start where fewer frames overlap.
  for (int i = 0; i < H; ++i) output_queue_.push_back(overlap_sum_[i] / std::max(window_sum_[i], TINY));

  std::shift_left(overlap_sum_.begin(), overlap_sum_.end(), H);
  std::fill(overlap_sum_.end() - H, overlap_sum_.end(), 0.0);
  std::shift_left(window_sum_.begin(), window_sum_.end(), H);
  std::fill(window_sum_.end() - H, window_sum_.end(), 0.0);
  drop_front(mic_input_, H);
  drop_front(ref_input_, H);
}

}  // namespace ostrelws
