#pragma once
// The microphone's input as a WAV file, for machines without a microphone: read in a
// loop at real-time pace, mixed down to mono and converted to 16 kHz when it is not.
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/audio_device.h"
#include "audio/frame_clock.h"
#include "audio/resampler.h"

struct sf_private_tag;

namespace ostrelws {

class WavFileInput : public AudioInput {
 public:
  // Throws std::runtime_error when the file cannot be read as audio or holds none.
  explicit WavFileInput(const std::filesystem::path& path);
  ~WavFileInput() override;
  WavFileInput(const WavFileInput&) = delete;
  WavFileInput& operator=(const WavFileInput&) = delete;

  // Returns when the frame would have been captured; after the file's end it starts over.
  void read(std::span<int16_t, AUDIO_FRAME_SAMPLES> frame) override;

 private:
  // Adds at least one block of 16 kHz mono samples to `pending_`.
  void refill();

  sf_private_tag* file_;
  int channels_ = 1;
  std::unique_ptr<Resampler> resampler_;  // none when the file is at 16 kHz
  std::vector<float> block_;              // interleaved, as read
  std::vector<float> mono_;
  std::vector<float> pending_;            // 16 kHz mono, not yet read
  AudioClock::time_point due_;
};

}  // namespace ostrelws
