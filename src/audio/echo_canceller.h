#pragma once
// Our own linear echo canceller: a partitioned-block frequency-domain NLMS filter
// (overlap-save) over the far end, adapting only while the far end plays and the
// near end is quiet.
#include <span>
#include <string>
#include <vector>

#include "audio/linear_echo_canceller.h"
#include "audio/real_fft.h"

namespace ostrelws {

class EchoCanceller : public LinearEchoCanceller {
 public:
  static constexpr int P = 20;                // partitions: 20 x 10 ms = 200 ms of echo path
  static constexpr double MU = 0.5;           // step size
  static constexpr double EPS = 0.000001;     // regularisation
  static constexpr int BOOTSTRAP_FRAMES = 60;  // adapting frames before double talk is tested
  static constexpr double FAR_ACTIVE_ENERGY = 0.001;
  static constexpr double DOUBLE_TALK_RATIO = 4.0;
  static constexpr double POWER_SMOOTHING = 0.9;

  explicit EchoCanceller(int frame = 160);

  // One frame of `frame` microphone and far samples; returns the error signal. A far
  // frame of another length is silence; a microphone frame of another length passes.
  std::vector<double> process(std::span<const double> mic, std::span<const double> far);
  Bytes process_pcm(ByteView mic, ByteView far) override;
  void reset();

  int adapted() const { return adapted_; }
  const std::string& name() const override;

 private:
  void adapt(std::span<const double> error);

  const int B_;
  const int N_;
  const int bins_;
  RealFft fft_;
  int adapted_ = 0;
  std::vector<std::vector<Complex>> W_;  // P x bins
  std::vector<std::vector<Complex>> X_;  // P x bins, newest first
  std::vector<double> previous_far_;
  std::vector<double> power_;
  // Scratch, kept to avoid allocating per frame.
  std::vector<double> time_;
  std::vector<Complex> spectrum_;
};

}  // namespace ostrelws
