#pragma once
// The host webcam as the glasses' sensor.
#include <opencv2/core/mat.hpp>

namespace ostrelws {

// Any 8-bit BGR picture scaled to cover the 1920 x 1080 sensor and cut at its centre;
// the result is contiguous BGR. Throws cv::Exception for an empty or non-BGR picture.
cv::Mat sensor_frame_from_webcam(const cv::Mat& picture);

}  // namespace ostrelws
