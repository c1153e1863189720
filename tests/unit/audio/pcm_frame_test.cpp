// Gain, volume and metering of PCM frames.
#include <gtest/gtest.h>

#include <vector>

#include "audio/pcm_frame.h"

namespace ostrelws {
namespace {

TEST(MicGain, TruncatesTowardZeroAndClampsToSixteenBits) {
  struct Case {
    double gain;
    std::vector<int16_t> in;
    std::vector<int16_t> out;
  };
  // Out-of-range results saturate and do not wrap: 20000 x 2 = 40000 becomes 32767. Halving 32767
  // gives 16383.5, which truncates to 16383.
  const Case cases[] = {
      {2.0, {20000, -20000, 100}, {32767, -32768, 200}},
      {1.5, {3, -3, 1}, {4, -4, 1}},       // 4.5 and -4.5 truncate toward zero
      {0.5, {1, -1, 32767}, {0, 0, 16383}},
      {10.0, {1000, -6000}, {6000, -32768}},  // gain held at 6
      {-2.0, {1000, -1000}, {0, 0}},          // gain held at 0
      {1.0, {32767, -32768, 7}, {32767, -32768, 7}},
  };
  for (const Case& c : cases) {
    // The gain is applied in place, so each case works on a copy.
    std::vector<int16_t> s = c.in;
    apply_mic_gain(s, c.gain);
    EXPECT_EQ(s, c.out) << "gain " << c.gain;
  }
}

TEST(Volume, ScalesBelowFullInSinglePrecision) {
  struct Case {
    int volume;
    std::vector<int16_t> in;
    std::vector<int16_t> out;
  };
  // Fractions are cut toward zero on both sides: at 80, -7 becomes -5.6 and then -5. At 100 even
  // the extreme samples stay as they are.
  const Case cases[] = {
      {50, {3, -3, 32767, -32768}, {1, -1, 16383, -16384}},
      {80, {10000, -7}, {8000, -5}},
      {0, {1234}, {0}},
      {100, {32767, -32768}, {32767, -32768}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> s = c.in;
    apply_volume(s, c.volume);
    EXPECT_EQ(s, c.out) << "volume " << c.volume;
  }
}

TEST(Level, RmsOverFullScaleAndItsSmoothing) {
  const std::vector<int16_t> square{16384, -16384, 16384, -16384};
  EXPECT_DOUBLE_EQ(frame_rms(square), 0.5);
  // An empty frame has no mean to take and must count as silence.
  EXPECT_DOUBLE_EQ(frame_rms(std::vector<int16_t>{}), 0.0);
  double level = 0.0;
  // Each step keeps 0.7 of the old level and adds 0.3 of the new one: 0.3 x 0.5 = 0.15, then 0.7 x
  // 0.15 + 0.15 = 0.255.
  level = smooth_level(level, 0.5);
  EXPECT_DOUBLE_EQ(level, 0.15);
  level = smooth_level(level, 0.5);
  EXPECT_DOUBLE_EQ(level, 0.7 * 0.15 + 0.15);
}

}  // namespace
}  // namespace ostrelws
