#pragma once
// The echo-cancelling pipeline of the microphone uplink: a linear canceller followed
// by the spectral suppressor of the residual echo.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "audio/linear_echo_canceller.h"
#include "audio/spectral_echo_suppressor.h"
#include "base/bytes.h"

namespace ostrelws {

class DebugLog;

class AecPipeline {
 public:
  explicit AecPipeline(std::unique_ptr<LinearEchoCanceller> linear, int sample_rate = 16000);

  // `far` empty or of another length than `mic` counts as silence; returns mic.size() bytes.
  Bytes process_pcm(std::span<const uint8_t> mic, std::span<const uint8_t> far);
  // Throws std::invalid_argument for a value that is not finite or a delay past MAX_DELAY_MS.
  void set_params(std::optional<double> delay_ms, std::optional<double> strength);
  const std::string& backend() const;   // e.g. "speexdsp+spectral"

  const SpectralEchoSuppressor& suppressor() const { return suppressor_; }

  // Bounds the delay line before it is allocated.
  static constexpr double MAX_DELAY_MS = 10000.0;

 private:
  std::unique_ptr<LinearEchoCanceller> linear_;
  SpectralEchoSuppressor suppressor_;
  int sample_rate_;
  std::string backend_;
};

// speexdsp's canceller when it can be created, else our own NLMS canceller; the choice is
// written to `log`.
std::unique_ptr<AecPipeline> create_aec(DebugLog& log, int frame = 160, int sample_rate = 16000);

}  // namespace ostrelws
