#pragma once
// The linear stage on speexdsp's MDF echo canceller (backend name "speexdsp").
#include <string>

#include "audio/linear_echo_canceller.h"

struct SpeexEchoState_;

namespace ostrelws {

class SpeexEchoCanceller : public LinearEchoCanceller {
 public:
  static constexpr int FILTER_TAPS = 2048;

  // Throws std::runtime_error when speexdsp cannot be initialised.
  explicit SpeexEchoCanceller(int frame = 160, int sample_rate = 16000);
  ~SpeexEchoCanceller() override;
  SpeexEchoCanceller(const SpeexEchoCanceller&) = delete;
  SpeexEchoCanceller& operator=(const SpeexEchoCanceller&) = delete;

  // A microphone frame that is not one frame long passes unchanged.
  Bytes process_pcm(ByteView mic, ByteView far) override;
  const std::string& name() const override;

 private:
  SpeexEchoState_* state_;
  std::size_t frame_bytes_;
};

}  // namespace ostrelws
