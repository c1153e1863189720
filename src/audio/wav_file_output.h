#pragma once
// The speaker's output as a WAV file (16 kHz mono 16-bit) written at real-time pace, for
// machines without a sound card. The header is brought up to date after every frame, so
// the file can be read while it grows.
#include <filesystem>

#include "audio/audio_device.h"
#include "audio/frame_clock.h"

struct sf_private_tag;

namespace ostrelws {

class WavFileOutput : public AudioOutput {
 public:
  // Creates or empties the file; throws std::runtime_error with libsndfile's reason.
  explicit WavFileOutput(const std::filesystem::path& path);
  ~WavFileOutput() override;
  WavFileOutput(const WavFileOutput&) = delete;
  WavFileOutput& operator=(const WavFileOutput&) = delete;

  // Returns when the frame would have finished playing.
  void write(std::span<const int16_t, AUDIO_FRAME_SAMPLES> frame) override;

 private:
  sf_private_tag* file_;
  AudioClock::time_point play_end_{};
};

}  // namespace ostrelws
