#pragma once
// libostrel_audio: the host's default sound devices through PortAudio (with ALSA and
// JACK), loaded when a speaker or microphone first opens the host's device.
#include <cstdint>
#include <string>

namespace ostrelws {

struct AudioStream;

struct AudioModule {
  // The default device's blocking stream of mono 16-bit samples, opened and started;
  // null with `error` set, and `no_library` when PortAudio itself did not start.
  AudioStream* (*open)(int input_channels, int output_channels, int sample_rate, int frame_samples,
                       std::string& error, bool& no_library);
  void (*close)(AudioStream* stream);
  // Return when the device took or gave the samples (an underflow or overflow is no
  // failure); false with `error` set when it failed.
  bool (*write)(AudioStream& stream, const int16_t* samples, int count, std::string& error);
  bool (*read)(AudioStream& stream, int16_t* samples, int count, std::string& error);
};

}  // namespace ostrelws

inline constexpr const char* AUDIO_MODULE_FILE = "libostrel_audio.so";
inline constexpr const char* AUDIO_MODULE_ENTRY = "ostrel_audio_module";
extern "C" const ostrelws::AudioModule* ostrel_audio_module();
