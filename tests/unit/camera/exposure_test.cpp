/*
 * Checks the two halves of the brightness calculation: reading the reference line count from text,
 * and turning a request's exposure and gain into a factor relative to that reference. Both tests
 * walk tables of cases, and a trace on each names the input that failed.
 */
#include "camera/exposure.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

TEST(AutoExposureLines, ParsesPositiveWholeNumbers) {
  // Null and blank text fall back to 2400, and outer whitespace is trimmed. A sign, trailing text,
  // zero or a number too big for int gives no value rather than the default.
  const std::vector<std::pair<const char*, std::optional<int>>> cases = {
      {nullptr, 2400},     {"", 2400},         {"  \t", 2400},       {"1800", 1800},
      {" 3000\n", 3000},   {"1", 1},           {"0", std::nullopt},  {"-5", std::nullopt},
      {"+5", std::nullopt}, {"12.5", std::nullopt}, {"1e3", std::nullopt}, {"2400 lines", std::nullopt},
      {"bright", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const auto& [raw, expected] : cases) {
    SCOPED_TRACE(raw ? raw : "(unset)");
    EXPECT_EQ(parse_auto_exposure_lines(raw), expected);
  }
}

// Against the default reference of 2400 lines unless another is given.
TEST(ExposureFactor, ManualModeIsRelativeToTheReference) {
  ASSERT_EQ(DEFAULT_AUTO_EXPOSURE_REF_LINES, 2400);
  const CamMode manual = CamMode::from_value(MODE_MANUAL_EXP);
  const CamMode automatic = CamMode::from_value(0x00);
  struct Case {
    CamMode mode;
    int exposure, gain;
    double factor;
  };
  // The factor is lines times (gain >> 4), divided by 2400 x 24 = 57600; 399 >> 4 is still 24.
  // Zeros are raised to 2 lines and gain 16, and huge values are capped at 3361 lines and 248.
  // Other modes give 1.0.
  const std::vector<Case> cases = {
      {manual, 2400, 384, 1.0},
      {manual, 2400, 768, 2.0},
      {manual, 1200, 384, 0.5},
      {manual, 2400, 399, 1.0},  // the gain register drops the low 4 bits
      {manual, 0, 0, 2.0 * 16 / 57600},
      {manual, 65535, 65535, 3361.0 * 248 / 57600},
      {automatic, 1200, 3968, 1.0},
      {CamMode::from_value(MODE_STREAM), 0, 0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode.describe() + " exp " + std::to_string(c.exposure) + " gain " + std::to_string(c.gain));
    EXPECT_DOUBLE_EQ(exposure_factor(c.mode, SnapRequest{.exposure = c.exposure, .gain = c.gain}), c.factor);
  }
  EXPECT_DOUBLE_EQ(exposure_factor(manual, SnapRequest{.exposure = 2400, .gain = 384}, 1200), 2.0);
}

}  // namespace
}  // namespace ostrelws
