#pragma once
// The simulated glasses apart from what they draw: the devices the phone switched on,
// power, display and light, the battery, what they report of themselves, the camera's
// preview, the audio levels and the simulated eye and head. The scene holds it under its
// lock; its std::atomic fields are also read without it (scene.h says who and why).
#include <array>
#include <atomic>
#include <optional>
#include <set>
#include <string>

#include "base/bytes.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

struct DeviceState {
  std::set<int> enabled_devices;
  std::atomic<bool> powered_on{true};
  std::atomic<bool> display_on{true};
  std::atomic<int> battery_level{100};
  bool battery_charging = false;
  std::atomic<int> brightness{150};
  std::atomic<bool> auto_brightness_enabled{false};
  std::atomic<int> auto_brightness_gain{120};
  std::atomic<double> ambient_lux{150.0};
  std::array<int, 4> report_fw_version = DEFAULT_REPORT_FW_VERSION;
  int report_api_version = 1;
  bool fail_ota = false;
  std::string sn = "160100E00000";
  std::optional<Bytes> camera_preview_jpeg;
  double camera_preview_ts = 0.0;
  std::atomic<double> mic_level{0.0};
  double mic_gain = 1.0;
  std::atomic<double> speaker_level{0.0};
  std::atomic<int> speaker_volume{80};
  std::array<double, 2> sim_eye_gaze{320.0, 200.0};
  double sim_eye_blink_until = 0.0;
  std::array<double, 4> sim_quat{0.0, 0.0, 0.0, 1.0};

  // A scene reset is a freshly connected display: no device is switched on and
  // auto-brightness is off. Settings, measurements and the simulated sensors stay.
  void reset() {
    enabled_devices.clear();
    auto_brightness_enabled = false;
  }
};

}  // namespace ostrelws
