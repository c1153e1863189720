#include <gtest/gtest.h>

#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "protocol/packets.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

Bytes session_param(int tick_ms, int interval, int vx, int vy, int vw, int vh) {
  Bytes b{OUT_OPCODE_SET_SESSION_PARAM};
  for (int v : {tick_ms, interval, vx, vy, vw, vh}) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  b.resize(18, 0);
  return b;
}

TEST(EnableDevice, StateAcknowledgementAndEvent) {
  struct Case {
    const char* name;
    int device, enable, value;
    uint32_t ack_misc;
    bool brightness_event;
    bool device_enabled_after;
  };
  const std::vector<Case> cases = {
      {"display brightness", DEV_TYPE_DISPLAY, 2, 200, 0x010A, true, false},
      {"display off", DEV_TYPE_DISPLAY, 0, 0, 0x000A, false, false},
      {"camera on", DEV_TYPE_CAMERA, 1, 3, 0x010B, false, true},
      {"auto brightness set gain", DEV_TYPE_AUTO_BRIGHTNESS, 2, 80, 0x000C, false, false},
      {"quat on", DEV_TYPE_QUAT, 1, 50, 0x0111, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    StreamParser parser(scene);
    parser.feed(phone::enable_device(c.device, c.enable, c.value));
    ASSERT_EQ(parser.replies.size(), 2u);
    EXPECT_EQ(std::get<Bytes>(parser.replies[0]),
              make_in_status_ack(OUT_OPCODE_ENABLE_DEVICE, ERROR_OK, c.ack_misc, 47));
    if (c.brightness_event) {
      EXPECT_EQ(std::get<EvBrightness>(parser.replies[1]).brightness, c.value);
      EXPECT_EQ(scene.brightness, c.value);
    } else {
      const auto& ev = std::get<EvEnableDevice>(parser.replies[1]);
      EXPECT_EQ(std::tie(ev.device_type, ev.enable, ev.value), std::tie(c.device, c.enable, c.value));
    }
    EXPECT_EQ(scene.enabled_devices.count(c.device) == 1, c.device_enabled_after);
  }
}

TEST(EnableDevice, DisplayAndAutoBrightnessFields) {
  Scene scene;
  StreamParser parser(scene);
  parser.feed(phone::enable_device(DEV_TYPE_DISPLAY, 0, 0));
  EXPECT_FALSE(scene.display_on);
  parser.feed(phone::enable_device(DEV_TYPE_AUTO_BRIGHTNESS, 1, 90));
  EXPECT_TRUE(scene.auto_brightness_enabled);
  parser.feed(phone::enable_device(DEV_TYPE_AUTO_BRIGHTNESS, 2, 80));
  EXPECT_FALSE(scene.auto_brightness_enabled);
  EXPECT_EQ(scene.auto_brightness_gain, 80);
}

TEST(EnableDevice, ReplayQueuesTheEventWithoutAcknowledgement) {
  Scene scene;
  StreamParser parser(scene);
  ASSERT_TRUE(parser.replay_command(phone::enable_device(DEV_TYPE_SPEAKER, 1, 60)));
  ASSERT_EQ(parser.replies.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<EvEnableDevice>(parser.replies[0]));
}

TEST(SetSessionParam, ViewportEventThenClampedAcknowledgement) {
  struct Case {
    int interval;
    uint32_t acked;
  };
  for (const auto& c : std::vector<Case>{{40, 24}, {12, 12}}) {
    Scene scene;
    StreamParser parser(scene);
    parser.feed(session_param(100, c.interval, 16, -32, 640 * 16, 400 * 16));
    ASSERT_EQ(parser.replies.size(), 2u);
    const auto& ev = std::get<EvSessionParams>(parser.replies[0]);
    EXPECT_EQ(ev.tick_ms, 100);
    EXPECT_EQ(ev.interval_units, c.interval);
    EXPECT_EQ(std::get<Bytes>(parser.replies[1]),
              make_in_status_ack(OUT_OPCODE_SET_SESSION_PARAM, ERROR_OK, c.acked, 47));
    EXPECT_EQ(scene.viewport_x, 1.0);
    EXPECT_EQ(scene.viewport_y, -2.0);
    EXPECT_EQ(scene.viewport_w, 640.0);
    EXPECT_EQ(scene.viewport_h, 400.0);
  }
}

}  // namespace
}  // namespace ostrelws
