#pragma once
// Residual echo suppression after the linear stage: a streaming STFT (Hann window,
// overlap-add) whose per-bin gain subtracts the delayed reference's magnitude.
#include <optional>
#include <span>
#include <vector>

#include "audio/real_fft.h"

namespace ostrelws {

class SpectralEchoSuppressor {
 public:
  static constexpr int F = 512;  // analysis frame
  static constexpr int H = 128;  // hop
  static constexpr double DEFAULT_OVERSUB = 2.0;
  static constexpr double DEFAULT_FLOOR = 0.0;
  static constexpr int DEFAULT_DELAY = 1280;  // 80 ms at 16 kHz

  explicit SpectralEchoSuppressor(int delay = DEFAULT_DELAY, double oversub = DEFAULT_OVERSUB,
                                  double floor = DEFAULT_FLOOR);

  // Returns as many samples as `mic`; the reference is padded or cut to that length.
  std::vector<double> process(std::span<const double> mic, std::span<const double> ref);
  // A delay that differs from the current one starts a new, silent delay line.
  void set_params(std::optional<int> delay_samples, std::optional<double> oversub);

  int delay() const { return delay_; }
  double oversub() const { return oversub_; }

 private:
  void analyse_one_frame();

  int delay_;
  double oversub_;
  double floor_;
  RealFft fft_;
  std::vector<double> window_;
  std::vector<double> delay_line_;
  std::vector<double> mic_input_;
  std::vector<double> ref_input_;
  std::vector<double> overlap_sum_;
  std::vector<double> window_sum_;
  std::vector<double> output_queue_;
  // Scratch, kept to avoid allocating per hop.
  std::vector<double> time_;
  std::vector<Complex> mic_spectrum_;
  std::vector<Complex> ref_spectrum_;
};

}  // namespace ostrelws
