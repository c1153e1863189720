/*
 * Turns device state into the values that status reports carry: masks with one bit per device
 * number, the status fields and a brightness percentage. The full status packet is built from the
 * wider mask and the fields together. Each call computes its result afresh and changes nothing in
 * the state.
 */
#include "scene/system_state.h"

#include <algorithm>
#include <cmath>

#include "protocol/vocabulary.h"
#include "scene/device_state.h"

namespace ostrelws {

namespace {

constexpr uint32_t bit(int device) { return 1u << device; }

constexpr uint32_t ALWAYS_ON = bit(DEV_TYPE_TOUCH) | bit(DEV_TYPE_PROX) | bit(DEV_TYPE_GLASSES_ON_FACE);

}  // namespace

uint32_t _get_sys_on_state(const DeviceState& state) {
  uint32_t mask = ALWAYS_ON;
  for (int device : state.enabled_devices) {
    // Shifting by a number outside 0 to 31 is undefined, so such entries are skipped. The display
    // is skipped too, because display_on alone decides its bit.
    if (device >= 0 && device <= 31 && device != DEV_TYPE_DISPLAY) mask |= bit(device);
  }
  if (state.auto_brightness_enabled) mask |= bit(DEV_TYPE_AUTO_BRIGHTNESS);
  if (state.battery_charging) mask |= bit(DEV_TYPE_POWER_CONNECTED) | bit(DEV_TYPE_CHARGING);
  if (state.display_on) mask |= bit(DEV_TYPE_DISPLAY);
  return mask;
}

uint32_t display_broadcast_mask(const DeviceState& state) {
  uint32_t mask = ALWAYS_ON;
  // Auto-brightness is taken from enabled_devices here, and the charging and power bits are left
  // out.
  for (int device : {DEV_TYPE_CAMERA, DEV_TYPE_MIC0, DEV_TYPE_MIC1, DEV_TYPE_QUAT, DEV_TYPE_AUTO_BRIGHTNESS}) {
    if (state.enabled_devices.count(device)) mask |= bit(device);
  }
  if (state.display_on) mask |= bit(DEV_TYPE_DISPLAY);
  return mask;
}

SystemStatusFields system_status_fields(const DeviceState& state, uint32_t system_on_state) {
  SystemStatusFields f;
  f.fw_version0 = state.report_fw_version[0];
  f.fw_version1 = state.report_fw_version[1];
  f.fw_version2 = state.report_fw_version[2];
  f.fw_version3 = state.report_fw_version[3];
  f.api_version = state.report_api_version;
  f.sn = state.sn;
  f.system_on_state = system_on_state;
  f.battery_pts = state.battery_level;
  return f;
}

Bytes make_current_system_status(const DeviceState& state) {
  return make_in_system_status(system_status_fields(state, _get_sys_on_state(state)));
}

int system_power_brightness(const DeviceState& state) {
  if (!state.display_on) return 0;
  const int b = std::clamp(state.brightness.load(), 0, 255);
  // Rounds to the nearest whole percent: 128 gives 50.2 and so 50, while 1 gives 0.39 and so 0,
  // the same as a display that is off.
  return static_cast<int>(std::nearbyint(b / 255.0 * 100.0));
}

}  // namespace ostrelws
