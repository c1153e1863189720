/*
 * Scales a webcam picture until it covers the whole sensor area, then cuts the overhang equally
 * from both sides.
 */
#include "camera/sensor_frame.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "protocol/camera_request.h"

namespace ostrelws {

cv::Mat sensor_frame_from_webcam(const cv::Mat& picture) {
  CV_Assert(!picture.empty() && picture.type() == CV_8UC3);
  // The larger ratio leaves no bars: 640 x 480 gives max(3, 2.25) = 3, so 1920 x 1440 loses 180
  // rows above and below.
  const double scale = std::max(static_cast<double>(SENSOR_WIDTH) / picture.cols,
                                static_cast<double>(SENSOR_HEIGHT) / picture.rows);
  // nearbyint rounds half to even in the default rounding mode.
  const int rw = std::max(SENSOR_WIDTH, static_cast<int>(std::nearbyint(picture.cols * scale)));
  const int rh = std::max(SENSOR_HEIGHT, static_cast<int>(std::nearbyint(picture.rows * scale)));
  cv::Mat scaled;
  cv::resize(picture, scaled, cv::Size(rw, rh), 0, 0, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
  const cv::Rect centre((rw - SENSOR_WIDTH) / 2, (rh - SENSOR_HEIGHT) / 2, SENSOR_WIDTH, SENSOR_HEIGHT);
  // The clone owns just the cut-out, not the larger scaled picture.
  return scaled(centre).clone();
}

}  // namespace ostrelws
