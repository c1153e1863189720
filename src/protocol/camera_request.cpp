/*
 * Turns the camera's mode byte and snapshot packet into plain structs and derives usable settings
 * from them. SnapRequest keeps the numbers as sent: from_packet only splits them, validate judges
 * size, position and rate, and the accessors clamp exposure and gain on reading. A request should
 * pass validate before its crop is used, since from_packet accepts any values.
 */
#include "protocol/camera_request.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/byte_readers.h"

namespace ostrelws {

namespace {

constexpr int QUALITY_WORD_BITRATE_BIT = 0x8000;

bool within(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

// The three divider bits form an index of 0 to 7, which DIV_LOOKUP covers in full. For 0xA0 the
// stream bit is set and (0xA0 & 0x38) >> 3 is 4, so the divider is 10 and the rate 3 fps.
CamMode CamMode::from_value(int value) {
  const int raw = value & 0xFF;
  return CamMode{
      .stream = (raw & MODE_STREAM) != 0,
      .manual_exposure = (raw & MODE_MANUAL_EXP) != 0,
      .fps_div = DIV_LOOKUP[static_cast<std::size_t>((raw & MODE_DIV_MASK) >> 3)],
      .decimate_x2 = (raw & MODE_X2_DECIMATE) != 0,
      .raw = raw,
  };
}

double CamMode::fps() const { return stream ? static_cast<double>(SENSOR_FPS) / fps_div : 0.0; }

std::string CamMode::describe() const {
  // Integer division loses nothing here, as every divider in DIV_LOOKUP divides 30 evenly.
  const std::string kind = stream ? fmt::format("stream {} fps", SENSOR_FPS / fps_div) : "photo";
  return fmt::format("{}, {} exposure, {} detail", kind, manual_exposure ? "manual" : "auto",
                     decimate_x2 ? "x2" : "full");
}

SnapRequest SnapRequest::from_packet(ByteView buffer, std::size_t offset) {
  // The top bit selects the meaning of the other fifteen: 0x81F4 is a bitrate of 500 KiB/s, 0x0050
  // is quality 80.
  const int quality_word = _u16_le(buffer, offset + 8);
  return SnapRequest{
      .x = _u16_le(buffer, offset),
      .y = _u16_le(buffer, offset + 2),
      .w = _u16_le(buffer, offset + 4),
      .h = _u16_le(buffer, offset + 6),
      .quality_rate = quality_word & ~QUALITY_WORD_BITRATE_BIT,
      .is_bitrate = (quality_word & QUALITY_WORD_BITRATE_BIT) != 0,
      .exposure = _u16_le(buffer, offset + 10),
      .gain = _u16_le(buffer, offset + 12),
  };
}

// Checks run in a fixed order and stop at the first failure. Exposure and gain are not judged,
// because their accessors bring any value into range.
std::optional<std::string> SnapRequest::validate() const {
  // One range serves both meanings of the number, so a bitrate also has to lie between 10 and 1024
  // KiB/s.
  if (!within(quality_rate, QUALITY_RATE_MIN, QUALITY_RATE_MAX)) {
    return fmt::format("qualityRate {} outside {}..{}", quality_rate, QUALITY_RATE_MIN, QUALITY_RATE_MAX);
  }
  if (!within(w, WIDTH_MIN, SENSOR_WIDTH) || w % WIDTH_STEP != 0) {
    return fmt::format("w {} not a multiple of {} within {}..{}", w, WIDTH_STEP, WIDTH_MIN, SENSOR_WIDTH);
  }
  if (!within(h, HEIGHT_MIN, SENSOR_HEIGHT) || h % HEIGHT_STEP != 0) {
    return fmt::format("h {} not a multiple of {} within {}..{}", h, HEIGHT_STEP, HEIGHT_MIN, SENSOR_HEIGHT);
  }
  // x and y come from unsigned words, so only the far edges need a test. A width of 640 at x =
  // 1280 ends exactly at 1920 and passes; at x = 1284 it ends at 1924 and is refused.
  if (x + w > SENSOR_WIDTH || y + h > SENSOR_HEIGHT) {
    return fmt::format("crop {},{} {}x{} leaves the {}x{} sensor", x, y, w, h, SENSOR_WIDTH, SENSOR_HEIGHT);
  }
  if (x % CROP_STEP != 0 || y % CROP_STEP != 0) {
    return fmt::format("x,y {},{} not multiples of {}", x, y, CROP_STEP);
  }
  return std::nullopt;
}

int SnapRequest::quality() const { return is_bitrate ? BITRATE_START_QUALITY : quality_rate; }

// Converts KiB to bytes: 500 gives 512000.
int SnapRequest::bitrate_bytes_per_sec() const { return is_bitrate ? quality_rate * 1024 : 0; }

// An exposure of 0 becomes 2 lines and 5000 becomes 3361.
int SnapRequest::exposure_lines() const { return std::clamp(exposure, EXPOSURE_MIN_LINES, EXPOSURE_MAX_LINES); }

int SnapRequest::gain_register() const {
  // Clamping comes before the shift, so a gain of 0 gives register 16 rather than 0; 400 gives 25.
  return std::clamp(gain, GAIN_WIRE_MIN, GAIN_WIRE_MAX) >> GAIN_REGISTER_SHIFT;
}

// Shows exposure and gain as sent, which may differ from the clamped values the accessors return.
std::string SnapRequest::describe() const {
  const std::string rate =
      is_bitrate ? fmt::format("bitrate {} KiB/s", quality_rate) : fmt::format("quality {}", quality_rate);
  return fmt::format("{}x{} @ {},{} · {} · exp {} lines · gain {}", w, h, x, y, rate, exposure, gain);
}

}  // namespace ostrelws
