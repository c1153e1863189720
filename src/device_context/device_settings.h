#pragma once
// Settings of the emulated devices: what the process start reads from its command line and
// environment, and what the dashboard changes while it runs.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>

#include "device_context/echo_mode.h"

namespace ostrelws {

struct DeviceSettings {
  // Set before the server starts: audio files in place of the host's devices (empty: none).
  std::filesystem::path mic_file;
  std::filesystem::path speaker_file;
  // Set before the server starts, from the environment.
  int camera_index = 0;
  double camera_max_fps = 0.0;  // 0: the mode's own rate
  std::optional<int> auto_exposure_ref_lines;  // none: the camera's own reference
  std::optional<std::filesystem::path> native_lib_dir;  // looked in first for the GFWX encoder
  // Changed from the dashboard while devices run.
  std::atomic<EchoMode> echo_mode{EchoMode::off};
  std::atomic<double> aec_delay_ms{80.0};
  std::atomic<double> aec_strength{2.0};
};

// The current phone connection's camera and microphone streams, which a viewer connecting
// stops at once. Event loop only.
struct LocalDeviceStops {
  const void* owner = nullptr;  // the connection's device object that published them
  std::function<void()> local_cam_stop;
  std::function<void()> local_mic_stop;
};

}  // namespace ostrelws
