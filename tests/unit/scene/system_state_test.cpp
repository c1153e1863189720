/*
 * Checks the state word, the display mask, the brightness percentage and the status bytes derived
 * from a DeviceState. Each is computed from the fields of the state passed in, so the tests change
 * a few fields of a default state and compare exact values. The status bytes carry the same state
 * word that the first test checks on its own.
 */
#include "scene/system_state.h"

#include <gtest/gtest.h>

#include "protocol/vocabulary.h"
#include "scene/device_state.h"

namespace ostrelws {
namespace {

// Turning the display off clears 0x400 in both values. Charging adds 0x300 and auto brightness
// 0x1000, but to the state word alone. In the last case 0x400 stays clear although the display is
// among the enabled devices, because display_on decides it.
TEST(SystemState, OnStateAndDisplayMask) {
  struct Case {
    const char* name;
    void (*setup)(DeviceState&);
    uint32_t on_state;
    uint32_t display_mask;
  };
  const std::vector<Case> cases = {
      {"idle, display on", [](DeviceState&) {}, 0x240A, 0x240A},
      {"display off", [](DeviceState& s) { s.display_on = false; }, 0x200A, 0x200A},
      {"charging", [](DeviceState& s) { s.battery_charging = true; }, 0x270A, 0x240A},
      {"auto brightness flag only", [](DeviceState& s) { s.auto_brightness_enabled = true; }, 0x340A, 0x240A},
      {"camera, mic1, speaker, display as device",
       [](DeviceState& s) {
         s.enabled_devices = {DEV_TYPE_CAMERA, DEV_TYPE_MIC1, DEV_TYPE_SPEAKER, DEV_TYPE_DISPLAY};
         s.display_on = false;
       },
       0x0060280A, 0x0040280A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceState device;
    c.setup(device);
    EXPECT_EQ(_get_sys_on_state(device), c.on_state);
    EXPECT_EQ(display_broadcast_mask(device), c.display_mask);
  }
}

TEST(SystemState, PowerBrightnessRoundsAndFollowsTheDisplay) {
  DeviceState device;
  // 150 of 255 is 58.8 percent, which rounds up to 59.
  EXPECT_EQ(system_power_brightness(device), 59);  // 150 of 255
  device.brightness = 300;
  // 300 would be 118 percent, so the result is capped at 100.
  EXPECT_EQ(system_power_brightness(device), 100);
  device.display_on = false;
  EXPECT_EQ(system_power_brightness(device), 0);
}

TEST(SystemState, CurrentSystemStatusCarriesVersionBatteryAndState) {
  DeviceState device;
  device.report_fw_version = {45, 32, 0, 0};
  device.battery_level = 42;
  const Bytes status = make_current_system_status(device);
  ASSERT_EQ(status.size(), 52u);
  EXPECT_EQ(status[2], 45);
  EXPECT_EQ(status[3], 42);
  // The state word is stored low byte first: 0x0A in byte 4 and 0x24 in byte 5.
  EXPECT_EQ(status[4] | status[5] << 8, 0x240A);
}

}  // namespace
}  // namespace ostrelws
