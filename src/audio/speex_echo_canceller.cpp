/*
 * Adapts 16-bit PCM byte frames to speexdsp's sample arrays, with one microphone and one far-end
 * channel; state_ carries the adapted filter from one frame to the next.
 */
#include "audio/speex_echo_canceller.h"

#include <speex/speex_echo.h>

#include <stdexcept>
#include <vector>

#include "audio/pcm16.h"

namespace ostrelws {

SpeexEchoCanceller::SpeexEchoCanceller(int frame, int sample_rate)
    : state_(speex_echo_state_init_mc(frame, FILTER_TAPS, 1, 1)), frame_bytes_(2 * static_cast<std::size_t>(frame)) {
  if (state_ == nullptr) throw std::runtime_error("speex_echo_state_init_mc failed");
  if (speex_echo_ctl(state_, SPEEX_ECHO_SET_SAMPLING_RATE, &sample_rate) != 0) {
    // The destructor does not run when the constructor throws, so the state is released here.
    speex_echo_state_destroy(state_);
    throw std::runtime_error("speexdsp refused the sample rate " + std::to_string(sample_rate));
  }
}

SpeexEchoCanceller::~SpeexEchoCanceller() { speex_echo_state_destroy(state_); }

const std::string& SpeexEchoCanceller::name() const {
  static const std::string NAME = "speexdsp";
  return NAME;
}

Bytes SpeexEchoCanceller::process_pcm(ByteView mic, ByteView far) {
  if (mic.size() != frame_bytes_) return {mic.begin(), mic.end()};
  const std::vector<int16_t> rec = pcm_to_samples(mic);
  // A far-end block of any other length, an empty one included, counts as silence, so the
  // canceller still processes this microphone frame.
  const std::vector<int16_t> play =
      far.size() == frame_bytes_ ? pcm_to_samples(far) : std::vector<int16_t>(rec.size());
  std::vector<int16_t> out(rec.size());
  speex_echo_cancellation(state_, rec.data(), play.data(), out.data());
  return samples_to_pcm(out);
}

}  // namespace ostrelws
