/*
 * Checks the brightness computed from ambient light and gain at sample points, including negative,
 * huge and NaN input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "server/glasses_controls.h"

namespace ostrelws {
namespace {

TEST(AutoBrightness, CurveExamples) {
  struct Case {
    double lux, gain;
    int brightness;
  };
  // Light of -5 or NaN acts like 0, 1e9 like 40000, and a NaN gain like 120; zero gain still gives
  // 1, not 0.
  const std::vector<Case> cases = {
      {0, 120, 54}, {150, 120, 130}, {40000, 120, 215}, {40000, 255, 255}, {0, 0, 1},
      {-5, 120, 54}, {1e9, 120, 215}, {NAN, 120, 54}, {150, NAN, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lux << " lux, gain " << c.gain);
    EXPECT_EQ(_compute_auto_brightness_from_ambient(c.lux, c.gain), c.brightness);
  }
}

}  // namespace
}  // namespace ostrelws
