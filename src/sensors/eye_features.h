#pragma once
// The eye tracker's feature vector as the glasses' network computes it, made up from the
// gaze point so that the phone's blink and gaze analysers work against the simulator.
#include <array>
#include <random>

#include "base/bytes.h"

namespace ostrelws {

inline constexpr double EYE_CAM_WIDTH = 400.0;
inline constexpr double EYE_CAM_HEIGHT = 300.0;
inline constexpr std::array<double, 2> EYE_CENTER{200.0, 150.0};
inline constexpr std::array<double, 2> NOSE_CORNER{80.0, 158.0};
inline constexpr std::array<double, 2> EAR_CORNER{320.0, 150.0};
inline constexpr std::array<double, 2> LED_GLINT{196.0, 152.0};
inline constexpr double IRIS_DIAMETER = 120.0;
inline constexpr double IRIS_DIAMETER_Y = 112.0;
inline constexpr double PUPIL_DIAMETER = 44.0;
inline constexpr double PUPIL_DIAMETER_Y = 41.0;
inline constexpr double MAX_PUPIL_OFFSET_X_PX = 36.0;
inline constexpr double MAX_PUPIL_OFFSET_Y_PX = 18.0;
inline constexpr double JITTER_PX = 0.35;
inline constexpr double VISIBILITY_OPEN_LOGIT = 4.0;
inline constexpr double VISIBILITY_BLINK_LOGIT = -4.0;
inline constexpr int VECTOR_FLOATS = 55;
inline constexpr int PAYLOAD_SIZE = 222;

// The DOWNLOAD_EYE payload: 0xAA, 55 little-endian floats, 0xBB. The pupil follows the
// gaze point on a display of display_w x display_h, with a fresh jitter each call.
Bytes build_eye_nn_payload(std::array<double, 2> gaze, double display_w, double display_h, bool blink,
                           std::mt19937& rng);

}  // namespace ostrelws
