#include "audio_module.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <memory>
#include <mutex>

namespace ostrelws {

struct AudioStream {
  PaStream* stream = nullptr;
};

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

bool failed(PaError result, const char* what, std::string& error) {
  if (result == paNoError) return false;
  error = std::string(what) + ": " + Pa_GetErrorText(result);
  return true;
}

// Each stream holds one reference on the library, given back when it closes.
AudioStream* open(int input_channels, int output_channels, int sample_rate, int frame_samples, std::string& error,
                  bool& no_library) {
  std::lock_guard lock(library_mutex());
  quiet_alsa_probing();
  const PaError init = Pa_Initialize();
  if (init != paNoError) {
    error = std::string("PortAudio: ") + Pa_GetErrorText(init);
    no_library = true;
    return nullptr;
  }
  auto out = std::make_unique<AudioStream>();
  if (failed(Pa_OpenDefaultStream(&out->stream, input_channels, output_channels, paInt16, sample_rate,
                                  static_cast<unsigned long>(frame_samples), nullptr, nullptr),
             "open", error) ||
      failed(Pa_StartStream(out->stream), "start", error)) {
    if (out->stream != nullptr) Pa_CloseStream(out->stream);
    Pa_Terminate();
    return nullptr;
  }
  return out.release();
}

void close(AudioStream* stream) {
  std::lock_guard lock(library_mutex());
  Pa_StopStream(stream->stream);
  Pa_CloseStream(stream->stream);
  Pa_Terminate();
  delete stream;
}

bool write(AudioStream& stream, const int16_t* samples, int count, std::string& error) {
  const PaError result = Pa_WriteStream(stream.stream, samples, static_cast<unsigned long>(count));
  return result == paOutputUnderflowed || !failed(result, "write", error);
}

bool read(AudioStream& stream, int16_t* samples, int count, std::string& error) {
  // An overflow lost older samples; these are still whole.
  const PaError result = Pa_ReadStream(stream.stream, samples, static_cast<unsigned long>(count));
  return result == paInputOverflowed || !failed(result, "read", error);
}

constexpr AudioModule MODULE{open, close, write, read};

}  // namespace
}  // namespace ostrelws

extern "C" __attribute__((visibility("default"))) const ostrelws::AudioModule* ostrel_audio_module() {
  return &ostrelws::MODULE;
}
