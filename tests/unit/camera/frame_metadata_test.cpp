/*
 * Checks the eight 32-bit words that describe a frame, and the largest size a frame may have in a
 * given mode. The words hold the time, a word that is zero here, exposure with gain, the four
 * quaternion components and the crop corner, in that order. Where two values share a word, the
 * first sits in the low 16 bits.
 */
#include "camera/frame_metadata.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/frame_budget.h"

namespace ostrelws {
namespace {

constexpr Quaternion IDENTITY{0.0, 0.0, 0.0, 1.0};
// Bits of 1.0 as an IEEE 754 single; the quaternion's doubles are narrowed to that form.
constexpr uint32_t FLOAT_ONE = 0x3F800000;

TEST(FrameMetadata, ExposureAndGainWord) {
  const CamMode manual = CamMode::from_value(MODE_MANUAL_EXP | MODE_STREAM);
  const CamMode automatic = CamMode::from_value(MODE_STREAM);
  struct Case {
    std::string name;
    CamMode mode;
    int exposure, gain;
    uint32_t expo, again;
  };
  // The runner blanks the reference variable, so auto mode reports 2400 lines.
  const std::vector<Case> cases = {
      {"auto ignores the request", automatic, 100, 3968, 2400, 384},
      {"manual as sent", manual, 1000, 400, 1000, 400},
      {"gain rounded down to a multiple of 16", manual, 1000, 399, 1000, 384},
      {"lowest clamp", manual, 0, 0, 2, 256},
      {"highest clamp", manual, 65535, 65535, 3361, 3968},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SnapRequest request{.w = 16, .h = 16, .quality_rate = 50, .exposure = c.exposure, .gain = c.gain};
    // A fixed time of 0.0 keeps the clock out of this test.
    const FrameMetadata words = frame_metadata(c.mode, request, IDENTITY, 0.0);
    EXPECT_EQ(words[1], 0u) << "ambient and speed";
    EXPECT_EQ(words[2], c.expo | (c.again << 16));
  }
}

TEST(FrameMetadata, TimeQuaternionAndCropCorner) {
  // The last 16 x 16 crop on the sensor: 1904 + 16 = 1920 and 1064 + 16 = 1080.
  const SnapRequest request{.x = 1904, .y = 1064, .w = 16, .h = 16, .quality_rate = 50};
  // The time is in milliseconds. 0x123456789.75 loses its fraction and then the bits above the low
  // 32, which leaves 0x23456789.
  const FrameMetadata words =
      frame_metadata(CamMode::from_value(0), request, Quaternion{0.1, -0.2, 0.3, 1.0}, 0x123456789.75p0);
  const FrameMetadata expected{0x23456789, 0, 2400 | (384u << 16), 0x3DCCCCCD, 0xBE4CCCCD, 0x3E99999A, FLOAT_ONE,
                               1904 | (1064u << 16)};
  EXPECT_EQ(words, expected);
}

// With both coordinates at 65535, a half that was narrowed or shifted wrongly would leave a zero
// bit.
TEST(FrameMetadata, CornerFillsBothHalvesOfTheLastWord) {
  const SnapRequest request{.x = 65535, .y = 65535};
  EXPECT_EQ(frame_metadata(CamMode::from_value(0), request, IDENTITY, 0.0)[7], 0xFFFFFFFFu);
}

TEST(FrameMetadata, TimeDefaultsToTheWallClock) {
  const double before_ms = wall_time_s() * 1000.0;
  const uint32_t stamped = frame_metadata(CamMode::from_value(0), SnapRequest{}, IDENTITY)[0];
  const double after_ms = wall_time_s() * 1000.0;
  // The step through uint64_t matters: converting a double too large for uint32_t directly is
  // undefined behaviour, and wall time in milliseconds is that large.
  const auto low32 = [](double ms) { return static_cast<uint32_t>(static_cast<uint64_t>(ms)); };
  // Modular difference, so a wrap of the low 32 bits between the readings does not matter.
  EXPECT_LE(stamped - low32(before_ms), low32(after_ms) - low32(before_ms));
}

// 200 x 1024 bytes with the stream bit set and 400 x 1024 without it; the other mode bits used
// here make no difference.
TEST(FrameBudget, StreamFramesAreHalfAPhotograph) {
  EXPECT_EQ(max_frame_bytes(CamMode::from_value(MODE_STREAM)), 204800);
  EXPECT_EQ(max_frame_bytes(CamMode::from_value(MODE_STREAM | MODE_MANUAL_EXP | MODE_X2_DECIMATE)), 204800);
  EXPECT_EQ(max_frame_bytes(CamMode::from_value(0x00)), 409600);
  EXPECT_EQ(max_frame_bytes(CamMode::from_value(MODE_MANUAL_EXP | MODE_DIV_MASK)), 409600);
}

}  // namespace
}  // namespace ostrelws
