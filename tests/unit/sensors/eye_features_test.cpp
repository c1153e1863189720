// The synthetic eye feature vector and the orientation stream's rate.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocol/vocabulary.h"
#include "sensors/eye_features.h"
#include "sensors/sensor_streams.h"

namespace ostrelws {
namespace {

// Reads the floats that follow the one-byte head. memcpy is used because offset 1 is not aligned
// for float. It does not check the length, so the payload size must be asserted first.
std::vector<float> floats_of(const Bytes& payload) {
  std::vector<float> out(VECTOR_FLOATS);
  std::memcpy(out.data(), payload.data() + 1, out.size() * sizeof(float));
  return out;
}

TEST(EyeFeatures, PupilFollowsTheGazePointWithinTheJitter) {
  struct Case {
    const char* name;
    std::array<double, 2> gaze;
    bool blink;
    double cx, cy;  // pupil centre before jitter
  };
  // From the display centre to an edge, the pupil centre moves 36 across and 18 up or down from
  // (200, 150), so (640, 0) gives (236, 132). A gaze outside the display counts as its nearest
  // edge.
  const Case cases[] = {
      {"centre", {320, 200}, false, 200, 150},
      {"top right corner", {640, 0}, false, 236, 132},
      {"beyond the display", {2000, -50}, false, 236, 132},
      {"bottom left, shut", {0, 400}, true, 164, 168},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int draw = 0; draw < 20; ++draw) {
      const Bytes payload = build_eye_nn_payload(c.gaze, DISPLAY_WIDTH, DISPLAY_HEIGHT, c.blink, rng);
      ASSERT_EQ(payload.size(), static_cast<std::size_t>(PAYLOAD_SIZE));
      EXPECT_EQ(payload.front(), 0xAA);
      EXPECT_EQ(payload.back(), 0xBB);
      // After f[0] come x, y pairs: 16 iris points from f[1] and 8 pupil points from f[33]. The
      // six values from f[49] are the same in all cases.
      const std::vector<float> f = floats_of(payload);
      EXPECT_EQ(f[0], c.blink ? -4.0f : 4.0f);
      // Iris point 0 sits one iris radius right of the pupil centre, point 4 one radius below.
      const double cx = f[1] - 60.0;
      const double cy = f[2];
      EXPECT_NEAR(cx, c.cx, JITTER_PX + 1e-4);
      EXPECT_NEAR(cy, c.cy, JITTER_PX + 1e-4);
      EXPECT_NEAR(f[9], cx, 1e-3);
      EXPECT_NEAR(f[10], cy + 56.0, 1e-3);
      // Pupil point 2 (a quarter turn) lies 20.5 below the same centre.
      EXPECT_NEAR(f[33 + 4], cx, 1e-3);
      EXPECT_NEAR(f[33 + 5], cy + 20.5, 1e-3);
      EXPECT_EQ(std::vector<float>(f.begin() + 49, f.end()), (std::vector<float>{320, 150, 80, 158, 196, 152}));
    }
  }
}

// Both calls share one generator and have equal inputs, so only the jitter can make the vectors
// differ.
TEST(EyeFeatures, JitterChangesEveryVector) {
  std::mt19937 rng(1);
  const Bytes a = build_eye_nn_payload({320, 200}, DISPLAY_WIDTH, DISPLAY_HEIGHT, false, rng);
  const Bytes b = build_eye_nn_payload({320, 200}, DISPLAY_WIDTH, DISPLAY_HEIGHT, false, rng);
  EXPECT_NE(a, b);
}

TEST(OrientationStream, RateIsTheBaseOverTheDividerUnderTheCap) {
  // The base is 66 Hz: divider 4 gives 16.5, while divider 3 gives 22 and is capped at 20. Divider
  // 0 yields the capped rate instead of a division by zero, and a cap of 0 means no cap.
  const struct {
    int divider;
    double cap;
    double hz;
  } cases[] = {{1, 20, 20}, {0, 20, 20}, {3, 20, 20}, {4, 20, 16.5}, {50, 20, 1.32}, {1, 0, 66}, {2, 0, 33}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(orientation_rate_hz(c.divider, c.cap), c.hz) << "divider " << c.divider << " cap " << c.cap;
  }
}

}  // namespace
}  // namespace ostrelws
