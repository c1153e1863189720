// Frame sizes the phone's bitrate byte asks for, and the LC3 round trip the speaker and
// the microphone rely on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>

#include "audio/lc3_codec.h"
#include "audio_test_support.h"

namespace ostrelws {
namespace {

TEST(Lc3OutBytes, FromBitrate) {
  struct Case {
    int kbps;
    int bytes;
  };
  const Case cases[] = {
      {0, 25},   // 20 kbit/s
      {16, 20},  {18, 22},  // 22.5 rounds to even
      {30, 38},             // 37.5 rounds to even
      {32, 40},  {33, 41},  // 41.25
      {34, 42},             // 42.5 rounds to even
      {1, 20},   {8, 20},   // below the smallest frame
      {64, 80},  {76, 95},  {77, 96}, {80, 96}, {255, 96},
  };
  for (const Case& c : cases) EXPECT_EQ(lc3_out_bytes(c.kbps), c.bytes) << c.kbps << " kbit/s";
}

TEST(Lc3Codec, ToneSurvivesTheRoundTrip) {
  const auto pcm = test::tone(1000.0, 8000.0, 160 * 50);
  const auto frames = test::lc3_frames(pcm, 40);
  ASSERT_EQ(frames.size(), 50u);
  for (const Bytes& f : frames) EXPECT_EQ(f.size(), 40u);
  const auto decoded = test::lc3_decode_all(frames);
  const std::vector<int16_t> steady(decoded.begin() + 1600, decoded.end());
  EXPECT_NEAR(test::zero_crossing_hz(steady), 1000.0, 10.0);
  EXPECT_NEAR(test::rms(steady), 8000.0 / std::sqrt(2.0), 500.0);
}

TEST(Lc3Codec, RefusesFrameSizesOutsideTheCodecsRange) {
  Lc3Encoder encoder;
  const std::array<int16_t, LC3_FRAME_SAMPLES> silence{};
  EXPECT_THROW(encoder.encode(silence, 19), std::invalid_argument);
  Lc3Decoder decoder;
  std::array<int16_t, LC3_FRAME_SAMPLES> pcm{};
  EXPECT_THROW(decoder.decode(Bytes(5, 0), pcm), std::invalid_argument);
}

}  // namespace
}  // namespace ostrelws
