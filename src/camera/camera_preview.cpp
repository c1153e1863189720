/*
 * Cuts the requested crop out of the sensor picture, shrinks it if it exceeds the preview bounds,
 * and returns it JPEG-encoded.
 */
#include "camera/camera_preview.h"

#include <algorithm>

#include <opencv2/imgcodecs.hpp>  // the flags only: the library itself is loaded on first use
#include <opencv2/imgproc.hpp>

#include "camera/bayer_mosaic.h"
#include "codecs/image_library.h"

namespace ostrelws {

Bytes camera_preview_jpeg(const cv::Mat& sensor, const CamMode& mode, const SnapRequest& request) {
  const cv::Mat crop = sensor_crop(sensor, mode, request);
  const double scale = std::min({1.0, static_cast<double>(PREVIEW_MAX_WIDTH) / crop.cols,
                                 static_cast<double>(PREVIEW_MAX_HEIGHT) / crop.rows});
  cv::Mat shown = crop;
  if (scale < 1.0) {
    // A 1280 x 960 crop gets scale 0.375 and becomes 480 x 360; max keeps a very thin crop at
    // least one pixel wide and high.
    const cv::Size size(std::max(1, static_cast<int>(crop.cols * scale)), std::max(1, static_cast<int>(crop.rows * scale)));
    cv::resize(crop, shown, size, 0, 0, cv::INTER_AREA);
  }
  return encode_image(".jpg", shown, {cv::IMWRITE_JPEG_QUALITY, PREVIEW_JPEG_QUALITY});
}

}  // namespace ostrelws
