/*
 * Builds one eye frame: the gaze point becomes a pupil centre in camera pixels, iris and pupil
 * outlines are sampled around it, and the values are packed as floats between two marker bytes.
 */
#include "sensors/eye_features.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/byte_writers.h"

namespace ostrelws {

namespace {

constexpr uint8_t HEADER = 0xAA;
constexpr uint8_t TRAILER = 0xBB;
constexpr int IRIS_POINTS = 16;
constexpr int PUPIL_POINTS = 8;

void put_ellipse(std::vector<double>& floats, double cx, double cy, double rx, double ry, int points) {
  for (int k = 0; k < points; ++k) {
    const double a = 2.0 * std::numbers::pi * k / points;
    floats.push_back(cx + rx * std::cos(a));
    floats.push_back(cy + ry * std::sin(a));
  }
}

// Maps 0..size to -1..1 with the middle at 0, and holds points off the display at the edge: 480 of
// 640 gives 0.5.
double normalised(double v, double size) { return std::clamp((v - size / 2.0) / (size / 2.0), -1.0, 1.0); }

}  // namespace

Bytes build_eye_nn_payload(std::array<double, 2> gaze, double display_w, double display_h, bool blink,
                           std::mt19937& rng) {
  std::uniform_real_distribution<double> jitter(-JITTER_PX, JITTER_PX);
  // One jitter pair serves both ellipses, so iris and pupil move together.
  const double jx = jitter(rng);
  const double jy = jitter(rng);
  const double cx = EYE_CENTER[0] + normalised(gaze[0], display_w) * MAX_PUPIL_OFFSET_X_PX + jx;
  const double cy = EYE_CENTER[1] + normalised(gaze[1], display_h) * MAX_PUPIL_OFFSET_Y_PX + jy;

  std::vector<double> floats;
  // 1 logit, 32 iris, 16 pupil and 6 fixed-point values make 55 floats, thus 1 + 220 + 1 = 222
  // bytes.
  floats.reserve(VECTOR_FLOATS);
  floats.push_back(blink ? VISIBILITY_BLINK_LOGIT : VISIBILITY_OPEN_LOGIT);
  put_ellipse(floats, cx, cy, IRIS_DIAMETER / 2.0, IRIS_DIAMETER_Y / 2.0, IRIS_POINTS);
  put_ellipse(floats, cx, cy, PUPIL_DIAMETER / 2.0, PUPIL_DIAMETER_Y / 2.0, PUPIL_POINTS);
  for (const auto& point : {EAR_CORNER, NOSE_CORNER, LED_GLINT}) floats.insert(floats.end(), point.begin(), point.end());

  Bytes out;
  out.reserve(PAYLOAD_SIZE);
  out.push_back(HEADER);
  for (double v : floats) put_f32_le(out, static_cast<float>(v));
  out.push_back(TRAILER);
  return out;
}

}  // namespace ostrelws
