#include "camera/bayer_mosaic.h"

#include <algorithm>
#include <cstddef>

#include <opencv2/imgproc.hpp>

#include "camera/exposure.h"

namespace ostrelws {

namespace {

constexpr int BLUE = 0;
constexpr int GREEN = 1;
constexpr int RED = 2;

int bayer_channel(int row, int col) {
  if (row % 2 == 0) return col % 2 == 0 ? BLUE : GREEN;
  return col % 2 == 0 ? GREEN : RED;
}

// Each output pixel is the mean of a 2 x 2 block.
cv::Mat halved(const cv::Mat& picture) {
  cv::Mat out;
  cv::resize(picture, out, cv::Size(picture.cols / 2, picture.rows / 2), 0, 0, cv::INTER_AREA);
  return out;
}

// Single precision, as the glasses compute it: a double product can truncate one lower.
uint16_t exposed(uint8_t value, float factor) {
  return static_cast<uint16_t>(std::clamp(static_cast<float>(value) * factor, 0.0f, 255.0f));
}

}  // namespace

cv::Mat sensor_crop(const cv::Mat& sensor, const CamMode& mode, const SnapRequest& request) {
  const cv::Mat crop = sensor(cv::Rect(request.x, request.y, request.w, request.h));
  return mode.decimate_x2 ? halved(crop) : crop;
}

BayerMosaic render_bayer(const cv::Mat& sensor, const CamMode& mode, const SnapRequest& request,
                         int auto_exposure_ref_lines) {
  CV_Assert(sensor.type() == CV_8UC3);
  const cv::Mat picture = sensor_crop(sensor, mode, request);
  const double factor = exposure_factor(mode, request, auto_exposure_ref_lines);
  const bool expose = factor != 1.0;
  const auto factor32 = static_cast<float>(factor);

  BayerMosaic out{.cells = {}, .width = picture.cols, .height = picture.rows};
  out.cells.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  uint16_t* cell = out.cells.data();
  // Only the one channel each cell keeps is exposed: the others would be thrown away.
  for (int row = 0; row < out.height; ++row) {
    const auto* pixel = picture.ptr<cv::Vec3b>(row);
    for (int col = 0; col < out.width; ++col) {
      const uint8_t value = pixel[col][bayer_channel(row, col)];
      *cell++ = expose ? exposed(value, factor32) : value;
    }
  }
  return out;
}

}  // namespace ostrelws
