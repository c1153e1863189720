#pragma once
// The speaker's output and the microphone's input: 10 ms frames of 16 kHz mono signed
// 16-bit PCM, from the host's default devices or from WAV files standing in for them.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace ostrelws {

inline constexpr int AUDIO_SAMPLE_RATE = 16000;
inline constexpr int AUDIO_FRAME_SAMPLES = 160;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Returns when the device took the frame, which paces playback; throws when it fails.
  virtual void write(std::span<const int16_t, AUDIO_FRAME_SAMPLES> frame) = 0;
};

class AudioInput {
 public:
  virtual ~AudioInput() = default;
  // Returns the next captured frame when it is complete; throws when the read fails.
  virtual void read(std::span<int16_t, AUDIO_FRAME_SAMPLES> frame) = 0;
};

// Which device a speaker or a microphone uses.
struct AudioRoute {
  enum class Kind { host, file, none };
  Kind kind = Kind::host;
  std::filesystem::path file;  // for Kind::file: a WAV file in place of the host device

  static AudioRoute host_default() { return {}; }
  static AudioRoute wav_file(std::filesystem::path path) { return {Kind::file, std::move(path)}; }
  static AudioRoute no_device() { return {Kind::none, {}}; }
};

}  // namespace ostrelws
