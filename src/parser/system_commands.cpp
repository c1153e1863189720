#include "parser/system_commands.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "parser/stream_parser.h"
#include "protocol/byte_readers.h"
#include "protocol/debug_log.h"
#include "protocol/util.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {

// The SDK starves its flush loop when the glasses accept a long connection interval.
constexpr int MAX_ACKED_INTERVAL_UNITS = 24;

void handle_enable_device(StreamParser& parser, ByteView command, bool send_ack) {
  Scene& scene = parser.scene;
  const int device = _u8(command, 1);
  const int enable = _u8(command, 2);
  const int value = _u8(command, 3);

  if (device == DEV_TYPE_QUAT) {
    std::printf("🔍 DIAG[parser] ENABLE_DEVICE QUAT enable=%d value=%d\n", enable, value);
    std::fflush(stdout);
  }
  if (enable == 1) {
    scene.enabled_devices.insert(device);
    if (device == DEV_TYPE_CAMERA) scene.camera_preview_ts = wall_time_s();
  } else if (enable == 0) {
    scene.enabled_devices.erase(device);
  }
  if (device == DEV_TYPE_DISPLAY && (enable == 0 || enable == 1)) scene.display_on = enable == 1;
  if (device == DEV_TYPE_AUTO_BRIGHTNESS) {
    scene.auto_brightness_enabled = enable == 1;
    scene.auto_brightness_gain = value;
  }

  const bool set_brightness = device == DEV_TYPE_DISPLAY && enable == 2;
  if (send_ack) {
    const int state = set_brightness ? (scene.display_on ? 1 : 0) : (enable == 1 ? 1 : 0);
    parser.replies.emplace_back(parser._ack(OUT_OPCODE_ENABLE_DEVICE, ERROR_OK, device + (state << 8)));
  }
  if (set_brightness) {
    scene.brightness = value;
    parser.replies.emplace_back(EvBrightness{value});
  } else {
    parser.replies.emplace_back(EvEnableDevice{device, enable, value});
  }
}

void handle_set_session_param(StreamParser& parser, ByteView command, bool send_ack) {
  Scene& scene = parser.scene;
  const int tick_ms = _u16_le(command, 1);
  const int interval = _u16_le(command, 3);
  scene.viewport_x = _i16_le(command, 5) / 16.0;
  scene.viewport_y = _i16_le(command, 7) / 16.0;
  scene.viewport_w = _i16_le(command, 9) / 16.0;
  scene.viewport_h = _i16_le(command, 11) / 16.0;

  parser.replies.emplace_back(EvSessionParams{tick_ms, interval});
  const int acked = std::min(interval, MAX_ACKED_INTERVAL_UNITS);
  if (acked != interval) {
    _dlog(fmt::format("SESSION_PARAM: clamping connection interval {}->{} units (avoid SDK flush starvation)",
                      interval, acked));
  }
  if (send_ack) parser.replies.emplace_back(parser._ack(OUT_OPCODE_SET_SESSION_PARAM, ERROR_OK, acked));
}

}  // namespace ostrelws
