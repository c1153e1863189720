/*
 * Passes encoded bytes and matrices to OpenCV's codecs through a function table, whose exported
 * getter calls quiet_opencv before returning it.
 */
#include "images_module.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "quiet_opencv.h"

namespace ostrelws {
namespace {

void decode(const uint8_t* data, std::size_t size, int imread_flags, cv::Mat& out) {
  // A one-row view of the caller's bytes, not a copy; the const_cast is there because cv::Mat
  // takes a non-const pointer.
  const cv::Mat raw(1, static_cast<int>(size), CV_8U, const_cast<uint8_t*>(data));
  out = cv::imdecode(raw, imread_flags);
}

bool encode(const char* extension, const cv::Mat& image, const std::vector<int>& params, std::vector<uint8_t>& out) {
  return cv::imencode(extension, image, out, params);
}

constexpr ImagesModule MODULE{decode, encode};

}  // namespace
}  // namespace ostrelws

extern "C" __attribute__((visibility("default"))) const ostrelws::ImagesModule* ostrel_images_module() {
  ostrelws::quiet_opencv();
  return &ostrelws::MODULE;
}
