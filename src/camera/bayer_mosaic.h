#pragma once
// The encoder's input: the requested crop of the sensor, optionally halved, exposed and
// laid out as a BGGR Bayer mosaic (top-left cell blue).
#include <cstdint>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "camera/exposure.h"
#include "protocol/camera_request.h"

namespace ostrelws {

struct BayerMosaic {
  std::vector<uint16_t> cells;  // row by row, width x height, each holding an 8-bit value
  int width = 0;
  int height = 0;
};

// The requested crop of the sensor picture, halved by area averaging for a decimating
// mode; a crop outside the picture throws cv::Exception.
cv::Mat sensor_crop(const cv::Mat& sensor, const CamMode& mode, const SnapRequest& request);

// `sensor` is 8-bit BGR; the request must have passed its guard. A crop outside the
// picture or a picture that is not BGR throws cv::Exception.
BayerMosaic render_bayer(const cv::Mat& sensor, const CamMode& mode, const SnapRequest& request,
                         int auto_exposure_ref_lines = DEFAULT_AUTO_EXPOSURE_REF_LINES);

}  // namespace ostrelws
