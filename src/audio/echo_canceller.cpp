/*
 * Predicts the echo in each microphone frame by filtering the recent far-end signal, and returns
 * the microphone minus that prediction. The far spectra in X_ and the weights in W_ carry over
 * between calls, so frames must arrive in order and without gaps. After the subtraction, process
 * decides from the energies whether adapt may correct the weights with the error.
 */
#include "audio/echo_canceller.h"

#include <algorithm>
#include <numeric>

#include "audio/pcm16.h"

namespace ostrelws {
namespace {

double energy(std::span<const double> v) { return std::inner_product(v.begin(), v.end(), v.begin(), 0.0); }

}  // namespace

// For a frame of 160 samples the transform spans 320 and yields 161 bins, since the spectrum of a
// real signal is symmetric.
EchoCanceller::EchoCanceller(int frame)
    : B_(frame),
      N_(2 * frame),
      bins_(frame + 1),
      fft_(2 * frame),
      W_(P, std::vector<Complex>(bins_)),
      X_(P, std::vector<Complex>(bins_)),
      previous_far_(B_),
      power_(bins_),
      time_(N_),
      spectrum_(bins_) {}

const std::string& EchoCanceller::name() const {
  static const std::string NAME = "nlms";
  return NAME;
}

// With adapted_ back at zero the bootstrap phase runs again. The scratch buffers can keep old data
// because process overwrites them before reading.
void EchoCanceller::reset() {
  for (auto& w : W_) std::fill(w.begin(), w.end(), Complex{});
  for (auto& x : X_) std::fill(x.begin(), x.end(), Complex{});
  std::fill(previous_far_.begin(), previous_far_.end(), 0.0);
  std::fill(power_.begin(), power_.end(), 0.0);
  adapted_ = 0;
}

std::vector<double> EchoCanceller::process(std::span<const double> mic, std::span<const double> far) {
  if (static_cast<int>(mic.size()) != B_) return {mic.begin(), mic.end()};
  const std::vector<double> silence(B_);
  const std::span<const double> x = far.size() == mic.size() ? far : std::span<const double>(silence);

  // Overlap-save: the far block is the previous frame followed by this one.
  std::copy(previous_far_.begin(), previous_far_.end(), time_.begin());
  std::copy(x.begin(), x.end(), time_.begin() + B_);
  std::copy(x.begin(), x.end(), previous_far_.begin());
  // Moves the oldest spectrum to slot 0, where the transform below overwrites it; the others age
  // by one partition.
  std::rotate(X_.rbegin(), X_.rbegin() + 1, X_.rend());
  fft_.forward(time_, X_[0]);

  std::fill(spectrum_.begin(), spectrum_.end(), Complex{});
  for (int p = 0; p < P; ++p) {
    for (int k = 0; k < bins_; ++k) spectrum_[k] += W_[p][k] * X_[p][k];
  }
  fft_.inverse(spectrum_, time_);
  // The first half of the inverse holds circular wrap-around, so only the second half is echo.
  // This is a view into time_, which adapt overwrites, so all uses of y must come before that
  // call.
  const std::span<const double> y(time_.begin() + B_, time_.end());

  std::vector<double> e(B_);
  std::transform(mic.begin(), mic.end(), y.begin(), e.begin(), std::minus<>());

  const double far_energy = energy(x);
  const double mic_energy = energy(mic) + EPS;
  const double echo_energy = energy(y) + EPS;
  const bool far_active = far_energy > FAR_ACTIVE_ENERGY;
  // Early on the estimate is still poor, so a loud microphone says nothing about near-end speech.
  const bool bootstrapping = far_active && adapted_ < BOOTSTRAP_FRAMES;
  // With an echo estimate of 0.5, microphone energy above 2.0 counts as near-end speech and
  // freezes the weights, which would otherwise adapt to the voice.
  const bool double_talk = !bootstrapping && mic_energy > DOUBLE_TALK_RATIO * echo_energy;
  if (far_active && !double_talk) adapt(e);
  return e;
}

void EchoCanceller::adapt(std::span<const double> error) {
  ++adapted_;
  for (int k = 0; k < bins_; ++k) {
    double instantaneous = 0.0;
    for (int p = 0; p < P; ++p) instantaneous += std::norm(X_[p][k]);
    power_[k] = POWER_SMOOTHING * power_[k] + (1.0 - POWER_SMOOTHING) * instantaneous;
  }
  // The zeros in front line the error up with the half of the block that the echo was taken from.
  std::fill(time_.begin(), time_.begin() + B_, 0.0);
  std::copy(error.begin(), error.end(), time_.begin() + B_);
  std::vector<Complex> E(bins_);
  fft_.forward(time_, E);

  for (int p = 0; p < P; ++p) {
    // Dividing by the smoothed far power makes the step independent of playback loudness; EPS
    // keeps the divisor above zero in bins without far energy.
    for (int k = 0; k < bins_; ++k) spectrum_[k] = MU * std::conj(X_[p][k]) * E[k] / (power_[k] + EPS);
    // Constrain the gradient to B taps so that the update stays a linear, not circular, correlation.
    fft_.inverse(spectrum_, time_);
    std::fill(time_.begin() + B_, time_.end(), 0.0);
    fft_.forward(time_, spectrum_);
    for (int k = 0; k < bins_; ++k) W_[p][k] += spectrum_[k];
  }
}

Bytes EchoCanceller::process_pcm(ByteView mic, ByteView far) {
  // Sizes are in bytes here, two per sample: a frame of 160 samples is 320 bytes.
  if (static_cast<int>(mic.size()) != 2 * B_) return {mic.begin(), mic.end()};
  const std::vector<double> m = pcm_to_reals(mic);
  const std::vector<double> x = far.size() == mic.size() ? pcm_to_reals(far) : std::vector<double>(m.size());
  return reals_to_pcm(process(m, x));
}

}  // namespace ostrelws
