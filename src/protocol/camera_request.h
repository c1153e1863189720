#pragma once
// What the phone asks of the camera: the mode byte of ENABLE_DEVICE(CAMERA) and the
// 15-byte CAMERA_SNAP request with its guard. Pure decoding, shared by the command
// interpreter (which refuses bad requests) and the camera pipeline.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "base/bytes.h"

namespace ostrelws {

inline constexpr int SENSOR_WIDTH = 1920;
inline constexpr int SENSOR_HEIGHT = 1080;
inline constexpr int SENSOR_FPS = 30;

inline constexpr int MODE_STREAM = 0x80;
inline constexpr int MODE_MANUAL_EXP = 0x40;
inline constexpr int MODE_DIV_MASK = 0x38;
inline constexpr int MODE_X2_DECIMATE = 0x04;
// Kept only in `raw`: the glasses decode nothing from it.
inline constexpr int MODE_HINT_HIGH_RES = 0x01;
inline constexpr std::array<int, 8> DIV_LOOKUP{1, 2, 3, 6, 10, 15, 30, 30};

inline constexpr int QUALITY_RATE_MIN = 10;
inline constexpr int QUALITY_RATE_MAX = 1024;
inline constexpr int WIDTH_MIN = 16;
inline constexpr int WIDTH_STEP = 16;
inline constexpr int HEIGHT_MIN = 16;
inline constexpr int HEIGHT_STEP = 2;
inline constexpr int CROP_STEP = 4;
inline constexpr int EXPOSURE_MIN_LINES = 2;
inline constexpr int EXPOSURE_MAX_LINES = 3361;
// Analog gain x 256 as sent, 1.0 .. 15.5.
inline constexpr int GAIN_WIRE_MIN = 256;
inline constexpr int GAIN_WIRE_MAX = 3968;
inline constexpr int GAIN_REGISTER_SHIFT = 4;
inline constexpr int BITRATE_START_QUALITY = 60;

struct CamMode {
  bool stream = false;
  bool manual_exposure = false;
  int fps_div = 1;
  bool decimate_x2 = false;
  int raw = 0;

  // Only the low byte counts.
  static CamMode from_value(int value);
  // 0.0 for photographs.
  double fps() const;
  // "stream 15 fps, manual exposure, x2 detail", "photo, auto exposure, full detail".
  std::string describe() const;
};

struct SnapRequest {
  static constexpr std::size_t PACKET_SIZE = 15;  // opcode included

  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int quality_rate = 0;  // encoder quality, or KiB/s when is_bitrate
  bool is_bitrate = false;
  int exposure = 0;  // sensor lines as sent
  int gain = 0;      // analog gain x 256 as sent

  // Fields start at `offset` (1: right after the opcode). A short buffer throws
  // std::out_of_range.
  static SnapRequest from_packet(ByteView buffer, std::size_t offset = 1);

  // The first broken rule as the text the interpreter logs; nullopt when accepted.
  std::optional<std::string> validate() const;

  // A bitrate request starts its encoder at BITRATE_START_QUALITY.
  int quality() const;
  // 0 for a quality request.
  int bitrate_bytes_per_sec() const;
  int exposure_lines() const;
  // The sensor's gain register: clamped wire gain >> 4, 16 .. 248.
  int gain_register() const;
  std::string describe() const;
};

}  // namespace ostrelws
