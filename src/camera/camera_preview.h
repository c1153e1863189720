#pragma once
// The dashboard's view of what the glasses' camera delivered: the frame's crop in true
// colour (no exposure factor), scaled down to fit 640 x 360, as JPEG.
#include <opencv2/core.hpp>

#include "base/bytes.h"
#include "protocol/camera_request.h"

namespace ostrelws {

inline constexpr int PREVIEW_MAX_WIDTH = 640;
inline constexpr int PREVIEW_MAX_HEIGHT = 360;
inline constexpr int PREVIEW_JPEG_QUALITY = 70;

// Throws cv::Exception when the crop leaves the picture or the JPEG cannot be made, and
// std::runtime_error when the image module is missing.
Bytes camera_preview_jpeg(const cv::Mat& sensor, const CamMode& mode, const SnapRequest& request);

}  // namespace ostrelws
