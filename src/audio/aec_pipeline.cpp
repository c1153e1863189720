#include "audio/aec_pipeline.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "audio/echo_canceller.h"
#include "audio/pcm16.h"
#include "audio/speex_echo_canceller.h"
#include "base/debug_log.h"

namespace ostrelws {

// linear must not be null. The name is read through linear_, not the moved-from argument, which
// works because linear_ is declared before backend_; "nlms" gives "nlms+spectral".
AecPipeline::AecPipeline(std::unique_ptr<LinearEchoCanceller> linear, int sample_rate)
    : linear_(std::move(linear)), sample_rate_(sample_rate), backend_(linear_->name() + "+spectral") {}

const std::string& AecPipeline::backend() const { return backend_; }

Bytes AecPipeline::process_pcm(std::span<const uint8_t> mic, std::span<const uint8_t> far) {
  // A torn sample cannot be cleaned; such a frame is not ours to shorten.
  if (mic.size() % 2 != 0) return {mic.begin(), mic.end()};
  const Bytes silence(mic.size());
  const ByteView reference = far.size() == mic.size() ? far : ByteView(silence);
  const Bytes linear = linear_->process_pcm(mic, reference);
  return reals_to_pcm(suppressor_.process(pcm_to_reals(linear), pcm_to_reals(reference)));
}

void AecPipeline::set_params(std::optional<double> delay_ms, std::optional<double> strength) {
  // Both values are checked before anything is applied, so a bad strength also leaves the delay
  // unchanged. Negative delays down to -MAX_DELAY_MS pass.
  if (delay_ms && !(std::isfinite(*delay_ms) && std::abs(*delay_ms) <= MAX_DELAY_MS)) {
    throw std::invalid_argument(fmt::format("AEC delay out of range: {} ms", *delay_ms));
  }
  if (strength && !std::isfinite(*strength)) throw std::invalid_argument("AEC strength is not a number");
  std::optional<int> delay_samples;
  // At 16000 Hz, 12.5 ms becomes 200 samples; the bound of 10000 ms gives 160000, well within int.
  if (delay_ms) delay_samples = static_cast<int>(std::trunc(sample_rate_ * *delay_ms / 1000.0));
  suppressor_.set_params(delay_samples, strength);
}

std::unique_ptr<AecPipeline> create_aec(DebugLog& log, int frame, int sample_rate) {
  std::unique_ptr<LinearEchoCanceller> linear;
  try {
    linear = std::make_unique<SpeexEchoCanceller>(frame, sample_rate);
    log("AEC backend: speexdsp (libspeexdsp MDF) + spectral residual suppressor");
  } catch (const std::exception& e) {
    log(fmt::format("AEC backend: own NLMS canceller + spectral residual suppressor (speexdsp unavailable: {})",
                    e.what()));
    linear = std::make_unique<EchoCanceller>(frame);
  }
  return std::make_unique<AecPipeline>(std::move(linear), sample_rate);
}

}  // namespace ostrelws
