#pragma once
// The webcam's own auto exposure stands for one fixed sensor setting; manual requests
// brighten or darken the picture relative to it.
#include <optional>

#include "protocol/camera_request.h"

namespace ostrelws {

inline constexpr int DEFAULT_AUTO_EXPOSURE_REF_LINES = 2400;
inline constexpr int AUTO_EXPOSURE_REF_GAIN_REGISTER = 24;  // 1.5 x

// A GLASSES_SIM_CAM_AUTO_EXPOSURE_LINES value: unset or blank gives the default; nullopt
// for anything but a positive whole number (0 would make every manual factor infinite).
std::optional<int> parse_auto_exposure_lines(const char* raw);

// 1.0 in auto mode; in manual mode lines x gain register relative to the reference setting
// that the webcam's auto exposure stands for.
double exposure_factor(const CamMode& mode, const SnapRequest& request,
                       int auto_exposure_ref_lines = DEFAULT_AUTO_EXPOSURE_REF_LINES);

}  // namespace ostrelws
