#pragma once
// The host's default input and output devices through PortAudio (in the module
// libostrel_audio, loaded by the first device opened), with blocking reads and writes that
// the devices pace.
#include <memory>
#include <stdexcept>

#include "audio/audio_device.h"

namespace ostrelws {

// PortAudio itself (or its module) did not start: there is no host audio at all.
class AudioLibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opened and started; throw AudioLibraryError, or std::runtime_error when the device
// cannot be opened. The library is released with the last device.
std::unique_ptr<AudioOutput> open_host_output();
std::unique_ptr<AudioInput> open_host_input();

}  // namespace ostrelws
