#include "scene/system_state.h"

#include <gtest/gtest.h>

#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

TEST(SystemState, OnStateAndDisplayMask) {
  struct Case {
    const char* name;
    void (*setup)(Scene&);
    uint32_t on_state;
    uint32_t display_mask;
  };
  const std::vector<Case> cases = {
      {"idle, display on", [](Scene&) {}, 0x240A, 0x240A},
      {"display off", [](Scene& s) { s.display_on = false; }, 0x200A, 0x200A},
      {"charging", [](Scene& s) { s.battery_charging = true; }, 0x270A, 0x240A},
      {"auto brightness flag only", [](Scene& s) { s.auto_brightness_enabled = true; }, 0x340A, 0x240A},
      {"camera, mic1, speaker, display as device",
       [](Scene& s) {
         s.enabled_devices = {DEV_TYPE_CAMERA, DEV_TYPE_MIC1, DEV_TYPE_SPEAKER, DEV_TYPE_DISPLAY};
         s.display_on = false;
       },
       0x0060280A, 0x0040280A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene scene;
    c.setup(scene);
    EXPECT_EQ(_get_sys_on_state(scene), c.on_state);
    EXPECT_EQ(display_broadcast_mask(scene), c.display_mask);
  }
}

TEST(SystemState, PowerBrightnessRoundsAndFollowsTheDisplay) {
  test::TestScene scene;
  EXPECT_EQ(system_power_brightness(scene), 59);  // 150 of 255
  scene.brightness = 300;
  EXPECT_EQ(system_power_brightness(scene), 100);
  scene.display_on = false;
  EXPECT_EQ(system_power_brightness(scene), 0);
}

TEST(SystemState, CurrentSystemStatusCarriesVersionBatteryAndState) {
  test::TestScene scene;
  scene.report_fw_version = {45, 32, 0, 0};
  scene.battery_level = 42;
  const Bytes status = make_current_system_status(scene);
  ASSERT_EQ(status.size(), 52u);
  EXPECT_EQ(status[2], 45);
  EXPECT_EQ(status[3], 42);
  EXPECT_EQ(status[4] | status[5] << 8, 0x240A);
}

}  // namespace
}  // namespace ostrelws
