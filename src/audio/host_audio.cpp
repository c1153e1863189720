#include "audio/host_audio.h"

#include <string>

#include "audio_module.h"
#include "base/native_library.h"

namespace ostrelws {

namespace {

// PortAudio and the sound libraries behind it are loaded by the first device opened.
const AudioModule& audio_module() {
  static const NativeModule<AudioModule> module(AUDIO_MODULE_FILE, AUDIO_MODULE_ENTRY);
  if (!module.loaded()) throw AudioLibraryError(module.error());
  return module.table();
}

// One started blocking stream and the library reference that keeps PortAudio up for it.
class HostStream {
 public:
  HostStream(int input_channels, int output_channels) : module_(audio_module()) {
    std::string error;
    bool no_library = false;
    stream_ = module_.open(input_channels, output_channels, AUDIO_SAMPLE_RATE, AUDIO_FRAME_SAMPLES, error, no_library);
    if (stream_ == nullptr && no_library) throw AudioLibraryError(error);
    if (stream_ == nullptr) throw std::runtime_error(error);
  }
  ~HostStream() { module_.close(stream_); }
  HostStream(const HostStream&) = delete;
  HostStream& operator=(const HostStream&) = delete;

  void write(std::span<const int16_t, AUDIO_FRAME_SAMPLES> frame) {
    std::string error;
    if (!module_.write(*stream_, frame.data(), AUDIO_FRAME_SAMPLES, error)) throw std::runtime_error(error);
  }
  void read(std::span<int16_t, AUDIO_FRAME_SAMPLES> frame) {
    std::string error;
    if (!module_.read(*stream_, frame.data(), AUDIO_FRAME_SAMPLES, error)) throw std::runtime_error(error);
  }

 private:
  const AudioModule& module_;
  AudioStream* stream_ = nullptr;
};

class HostOutput : public AudioOutput {
 public:
  void write(std::span<const int16_t, AUDIO_FRAME_SAMPLES> frame) override { stream_.write(frame); }

 private:
  HostStream stream_{0, 1};
};

class HostInput : public AudioInput {
 public:
  void read(std::span<int16_t, AUDIO_FRAME_SAMPLES> frame) override { stream_.read(frame); }

 private:
  HostStream stream_{1, 0};
};

}  // namespace

std::unique_ptr<AudioOutput> open_host_output() { return std::make_unique<HostOutput>(); }

std::unique_ptr<AudioInput> open_host_input() { return std::make_unique<HostInput>(); }

}  // namespace ostrelws
