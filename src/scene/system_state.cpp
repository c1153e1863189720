/*
 * Turns the scene's device set, flags and battery values into the masks and fields of status
 * packets. Device number n is bit n, and both masks start from the same constant bits before the
 * scene adds its own. The full mask feeds the system status packet, while the broadcast mask picks
 * from a short list of devices.
 */
#include "scene/system_state.h"

#include <algorithm>
#include <cmath>

#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

constexpr uint32_t bit(int device) { return 1u << device; }

constexpr uint32_t ALWAYS_ON = bit(DEV_TYPE_TOUCH) | bit(DEV_TYPE_PROX) | bit(DEV_TYPE_GLASSES_ON_FACE);

}  // namespace

uint32_t _get_sys_on_state(const Scene& scene) {
  uint32_t state = ALWAYS_ON;
  for (int device : scene.enabled_devices) {
    // Shifting a 32-bit value by a negative count or by 32 or more is undefined, so other numbers
    // are skipped. The display is left out because display_on alone decides its bit.
    if (device >= 0 && device <= 31 && device != DEV_TYPE_DISPLAY) state |= bit(device);
  }
  // This bit can come from the flag or from the enabled set; the broadcast mask looks at the set
  // only.
  if (scene.auto_brightness_enabled) state |= bit(DEV_TYPE_AUTO_BRIGHTNESS);
  if (scene.battery_charging) state |= bit(DEV_TYPE_POWER_CONNECTED) | bit(DEV_TYPE_CHARGING);
  if (scene.display_on) state |= bit(DEV_TYPE_DISPLAY);
  return state;
}

uint32_t display_broadcast_mask(const Scene& scene) {
  uint32_t mask = ALWAYS_ON;
  for (int device : {DEV_TYPE_CAMERA, DEV_TYPE_MIC0, DEV_TYPE_MIC1, DEV_TYPE_QUAT, DEV_TYPE_AUTO_BRIGHTNESS}) {
    if (scene.enabled_devices.count(device)) mask |= bit(device);
  }
  if (scene.display_on) mask |= bit(DEV_TYPE_DISPLAY);
  return mask;
}

SystemStatusFields system_status_fields(const Scene& scene, uint32_t system_on_state) {
  SystemStatusFields f;
  f.fw_version0 = scene.report_fw_version[0];
  f.fw_version1 = scene.report_fw_version[1];
  f.fw_version2 = scene.report_fw_version[2];
  f.fw_version3 = scene.report_fw_version[3];
  f.api_version = scene.report_api_version;
  f.sn = scene.sn;
  f.system_on_state = system_on_state;
  f.battery_pts = scene.battery_level;
  return f;
}

Bytes make_current_system_status(const Scene& scene) {
  return make_in_system_status(system_status_fields(scene, _get_sys_on_state(scene)));
}

int system_power_brightness(const Scene& scene) {
  if (!scene.display_on) return 0;
  const int b = std::clamp(scene.brightness.load(), 0, 255);
  // Brightness 128 gives 50.2 and so 50. Brightness 1 gives 0.39, so a lit display can report 0
  // too.
  return static_cast<int>(std::nearbyint(b / 255.0 * 100.0));
}

}  // namespace ostrelws
