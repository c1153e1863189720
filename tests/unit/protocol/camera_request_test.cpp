/*
 * Covers how a camera command is decoded from bytes, checked and turned into sensor settings. Raw
 * wire words go in through from_packet, which splits them into fields without judging them. Range
 * rules are applied afterwards: validate names the first rule a request breaks, and the exposure
 * and gain accessors clamp on read. The stored fields therefore keep what was sent, and describe
 * prints those values.
 */
#include "protocol/camera_request.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/vocabulary.h"

namespace ostrelws {
namespace {

// The rows fix the bit layout: 0x80 is stream, 0x40 manual exposure, 0x04 half detail, and bits 3
// to 5 select the frame divider. For 0x98 those three bits are 011, which selects divider 6, so
// the rate is 30 / 6 = 5 fps. Selectors 110 and 111 both give 30.
TEST(CamMode, DecodesTheModeByte) {
  struct Case {
    int value;
    bool stream, manual, x2;
    int fps_div, raw;
    double fps;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0x00, false, false, false, 1, 0x00, 0.0, "photo, auto exposure, full detail"},
      {0xC4, true, true, true, 1, 0xC4, 30.0, "stream 30 fps, manual exposure, x2 detail"},
      {0xB8, true, false, false, 30, 0xB8, 1.0, "stream 1 fps, auto exposure, full detail"},
      {0xB0, true, false, false, 30, 0xB0, 1.0, "stream 1 fps, auto exposure, full detail"},
      {0x88, true, false, false, 2, 0x88, 15.0, "stream 15 fps, auto exposure, full detail"},
      {0x90, true, false, false, 3, 0x90, 10.0, "stream 10 fps, auto exposure, full detail"},
      {0x98, true, false, false, 6, 0x98, 5.0, "stream 5 fps, auto exposure, full detail"},
      {0xA0, true, false, false, 10, 0xA0, 3.0, "stream 3 fps, auto exposure, full detail"},
      {0xA8, true, false, false, 15, 0xA8, 2.0, "stream 2 fps, auto exposure, full detail"},
      // A divider on a photograph mode is decoded but gives no frame rate.
      {0x5C, false, true, true, 6, 0x5C, 0.0, "photo, manual exposure, x2 detail"},
      // The high-resolution hint only shows in raw.
      {0x01, false, false, false, 1, 0x01, 0.0, "photo, auto exposure, full detail"},
      {0xC5, true, true, true, 1, 0xC5, 30.0, "stream 30 fps, manual exposure, x2 detail"},
      // Taken modulo 256.
      {0x1C4, true, true, true, 1, 0xC4, 30.0, "stream 30 fps, manual exposure, x2 detail"},
      {-1, true, true, true, 30, 0xFF, 1.0, "stream 1 fps, manual exposure, x2 detail"},
  };
  for (const Case& c : cases) {
    // Adds the mode value to a failure message, since the loop body is shared by all rows.
    SCOPED_TRACE(c.value);
    const CamMode m = CamMode::from_value(c.value);
    EXPECT_EQ(m.stream, c.stream);
    EXPECT_EQ(m.manual_exposure, c.manual);
    EXPECT_EQ(m.decimate_x2, c.x2);
    EXPECT_EQ(m.fps_div, c.fps_div);
    EXPECT_EQ(m.raw, c.raw);
    EXPECT_DOUBLE_EQ(m.fps(), c.fps);
    EXPECT_EQ(m.describe(), c.text);
  }
}

// The packet is one opcode byte followed by seven 16-bit words, 15 bytes in all. The sixth group,
// 64 80, is the word 0x8064: its top bit marks a bitrate and the low 15 bits hold 100.
TEST(SnapRequest, DecodesTheSevenLittleEndianFields) {
  const Bytes packet{OUT_OPCODE_CAMERA_SNAP, 0x34, 0x12, 0x08, 0x00, 0x80, 0x07, 0x38, 0x04,
                     0x64, 0x80, 0xFF, 0xFF, 0x80, 0x01};
  // A wrong length here would make the field checks below meaningless, so the test stops.
  ASSERT_EQ(packet.size(), SnapRequest::PACKET_SIZE);
  const SnapRequest r = SnapRequest::from_packet(packet);
  EXPECT_EQ(r.x, 0x1234);
  EXPECT_EQ(r.y, 8);
  EXPECT_EQ(r.w, 1920);
  EXPECT_EQ(r.h, 1080);
  EXPECT_EQ(r.quality_rate, 100);
  EXPECT_TRUE(r.is_bitrate);
  EXPECT_EQ(r.exposure, 65535);
  EXPECT_EQ(r.gain, 384);
}

// With the flag set, the number is a rate in KiB/s: 100 * 1024 = 102400 bytes per second, and
// quality() falls back to a fixed starting value. With it clear, the number is the quality itself
// and the byte rate is 0. No range check happens at this stage, so 32767 passes through.
TEST(SnapRequest, QualityWordSplitsIntoRateAndBitrateFlag) {
  struct Case {
    uint8_t lo, hi;
    int quality_rate;
    bool is_bitrate;
    int quality, bytes_per_sec;
  };
  const std::vector<Case> cases = {
      {0x64, 0x80, 100, true, BITRATE_START_QUALITY, 102400},
      {0x64, 0x00, 100, false, 100, 0},
      {0xFF, 0xFF, 32767, true, BITRATE_START_QUALITY, 32767 * 1024},
      {0x00, 0x04, 1024, false, 1024, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality_rate);
    const Bytes packet{OUT_OPCODE_CAMERA_SNAP, 0, 0, 0, 0, 0, 0, 0, 0, c.lo, c.hi, 0, 0, 0, 0};
    const SnapRequest r = SnapRequest::from_packet(packet);
    EXPECT_EQ(r.quality_rate, c.quality_rate);
    EXPECT_EQ(r.is_bitrate, c.is_bitrate);
    EXPECT_EQ(r.quality(), c.quality);
    EXPECT_EQ(r.bitrate_bytes_per_sec(), c.bytes_per_sec);
  }
}

TEST(SnapRequest, ReadsAtTheGivenOffsetAndRefusesAShortBuffer) {
  // Two leading bytes and the opcode come before the fields, so the offset 3 points at x and not
  // at the opcode.
  const Bytes framed{0xAA, 0xBB, OUT_OPCODE_CAMERA_SNAP, 4, 0, 8, 0, 16, 0, 32, 0, 50, 0, 7, 0, 9, 0};
  const SnapRequest r = SnapRequest::from_packet(framed, 3);
  EXPECT_EQ(r.x, 4);
  EXPECT_EQ(r.gain, 9);
  // The fields need 3 + 14 = 17 bytes; with 16 the high byte of gain is missing.
  EXPECT_THROW(SnapRequest::from_packet(ByteView(framed).first(16), 3), std::out_of_range);
}

// Exposure and gain stay at their defaults here, because the guard cases vary only the crop, the
// rate and the bitrate flag.
SnapRequest request(int x, int y, int w, int h, int quality_rate = 80, bool is_bitrate = false) {
  return SnapRequest{.x = x, .y = y, .w = w, .h = h, .quality_rate = quality_rate, .is_bitrate = is_bitrate};
}

// The order of the rules is part of the result: rate, then width, then height, then the crop's fit
// on the sensor, then alignment of x and y. Rows that break several rules pin this order, such as
// 2,2 20x17 with rate 9, which reports only the rate. A valid request gives nullopt. 1904 + 16 =
// 1920 just fits, while 1908 + 16 = 1924 does not.
TEST(SnapRequest, GuardReportsTheFirstBrokenRule) {
  const std::string rate_9 = "qualityRate 9 outside 10..1024";
  const std::string crop = "crop 1908,0 16x16 leaves the 1920x1080 sensor";
  const std::vector<std::pair<SnapRequest, std::optional<std::string>>> cases = {
      {request(0, 0, 1920, 1080), std::nullopt},
      {request(0, 0, 16, 16, 10), std::nullopt},
      {request(0, 0, 16, 16, 1024), std::nullopt},
      {request(1904, 1064, 16, 16), std::nullopt},
      {request(0, 0, 16, 16, 100, true), std::nullopt},
      {request(0, 0, 16, 16, 9), rate_9},
      {request(0, 0, 16, 16, 1025), "qualityRate 1025 outside 10..1024"},
      {request(0, 0, 16, 16, 5, true), "qualityRate 5 outside 10..1024"},
      {request(0, 0, 20, 16, 9), rate_9},
      {request(2, 2, 20, 17, 9), rate_9},
      {request(0, 0, 0, 16), "w 0 not a multiple of 16 within 16..1920"},
      {request(0, 0, 24, 16), "w 24 not a multiple of 16 within 16..1920"},
      {request(0, 0, 1936, 16), "w 1936 not a multiple of 16 within 16..1920"},
      {request(0, 0, 24, 15), "w 24 not a multiple of 16 within 16..1920"},
      {request(0, 0, 16, 14), "h 14 not a multiple of 2 within 16..1080"},
      {request(0, 0, 16, 17), "h 17 not a multiple of 2 within 16..1080"},
      {request(0, 0, 16, 1082), "h 1082 not a multiple of 2 within 16..1080"},
      {request(3, 0, 16, 17), "h 17 not a multiple of 2 within 16..1080"},
      {request(1908, 0, 16, 16), crop},
      {request(0, 1066, 16, 16), "crop 0,1066 16x16 leaves the 1920x1080 sensor"},
      {request(65535, 65535, 16, 16), "crop 65535,65535 16x16 leaves the 1920x1080 sensor"},
      {request(2, 0, 16, 16), "x,y 2,0 not multiples of 4"},
      {request(0, 6, 16, 16), "x,y 0,6 not multiples of 4"},
      {request(1902, 1062, 16, 16), "x,y 1902,1062 not multiples of 4"},
  };
  for (const auto& [r, expected] : cases) {
    SCOPED_TRACE(r.describe());
    EXPECT_EQ(r.validate(), expected);
  }
}

// Exposure is held to 2..3361 lines. Gain is divided by 16, dropping the remainder, and held to
// 16..248: 399 / 16 gives 24, while 65535 / 16 = 4095 is cut to 248.
TEST(SnapRequest, ExposureAndGainAreClampedToTheSensorRanges) {
  const std::vector<std::tuple<int, int>> exposures = {{0, 2}, {2, 2}, {1000, 1000}, {3361, 3361}, {65535, 3361}};
  for (const auto& [wire, lines] : exposures) {
    EXPECT_EQ(SnapRequest{.exposure = wire}.exposure_lines(), lines) << wire;
  }
  const std::vector<std::tuple<int, int>> gains = {{0, 16}, {256, 16}, {384, 24}, {399, 24}, {3968, 248}, {65535, 248}};
  for (const auto& [wire, reg] : gains) {
    EXPECT_EQ(SnapRequest{.gain = wire}.gain_register(), reg) << wire;
  }
}

// An exposure of 0 is printed as 0 even though exposure_lines() would give 2, so the text shows
// what was sent and not what the sensor gets.
TEST(SnapRequest, DescribeShowsTheWireValues) {
  SnapRequest r = request(8, 4, 640, 480, 100, true);
  r.exposure = 0;
  r.gain = 65535;
  EXPECT_EQ(r.describe(), "640x480 @ 8,4 · bitrate 100 KiB/s · exp 0 lines · gain 65535");
  r.is_bitrate = false;
  EXPECT_EQ(r.describe(), "640x480 @ 8,4 · quality 100 · exp 0 lines · gain 65535");
}

}  // namespace
}  // namespace ostrelws
