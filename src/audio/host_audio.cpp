#include "audio/host_audio.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <mutex>
#include <string>

namespace ostrelws {

namespace {

// PortAudio's set-up and tear-down are not thread-safe; devices open on worker threads.
// A static, not an owned member: the library's state it guards is one per process.
std::mutex& library_mutex() {
  static std::mutex mutex;
  return mutex;
}

// ALSA reports every device it probes and cannot find on standard error, at each open, which
// buries the log on machines without sound; whether the default device opened is what counts
// and is logged by the callers.
void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa_probing() {
  // ALSA's error handler is process-global: set once for the process.
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&ignore_alsa_message); });
}

void check(PaError error, const char* what) {
  if (error != paNoError) throw std::runtime_error(std::string(what) + ": " + Pa_GetErrorText(error));
}

// One started blocking stream and the library reference that keeps PortAudio up for it.
class HostStream {
 public:
  HostStream(int input_channels, int output_channels) {
    std::lock_guard lock(library_mutex());
    quiet_alsa_probing();
    const PaError init = Pa_Initialize();
    if (init != paNoError) throw AudioLibraryError(std::string("PortAudio: ") + Pa_GetErrorText(init));
    try {
      check(Pa_OpenDefaultStream(&stream_, input_channels, output_channels, paInt16, AUDIO_SAMPLE_RATE,
                                 AUDIO_FRAME_SAMPLES, nullptr, nullptr),
            "open");
      check(Pa_StartStream(stream_), "start");
    } catch (...) {
      if (stream_ != nullptr) Pa_CloseStream(stream_);
      Pa_Terminate();
      throw;
    }
  }
  ~HostStream() {
    std::lock_guard lock(library_mutex());
    Pa_StopStream(stream_);
    Pa_CloseStream(stream_);
    Pa_Terminate();
  }
  HostStream(const HostStream&) = delete;
  HostStream& operator=(const HostStream&) = delete;

  PaStream* get() const { return stream_; }

 private:
  PaStream* stream_ = nullptr;
};

class HostOutput : public AudioOutput {
 public:
  void write(std::span<const int16_t, AUDIO_FRAME_SAMPLES> frame) override {
    const PaError error = Pa_WriteStream(stream_.get(), frame.data(), AUDIO_FRAME_SAMPLES);
    if (error != paOutputUnderflowed) check(error, "write");
  }

 private:
  HostStream stream_{0, 1};
};

class HostInput : public AudioInput {
 public:
  void read(std::span<int16_t, AUDIO_FRAME_SAMPLES> frame) override {
    // An overflow lost older samples; this frame is still whole.
    const PaError error = Pa_ReadStream(stream_.get(), frame.data(), AUDIO_FRAME_SAMPLES);
    if (error != paInputOverflowed) check(error, "read");
  }

 private:
  HostStream stream_{1, 0};
};

}  // namespace

std::unique_ptr<AudioOutput> open_host_output() { return std::make_unique<HostOutput>(); }

std::unique_ptr<AudioInput> open_host_input() { return std::make_unique<HostInput>(); }

}  // namespace ostrelws
