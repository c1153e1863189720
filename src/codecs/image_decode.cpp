/*
 * Decodes an in-memory picture into a matrix and reports failure by exception.
 */
#include "codecs/image_decode.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <climits>
#include <stdexcept>

#include "codecs/image_header.h"

namespace ostrelws {

void decode_image(std::string_view bytes, int imread_flags, cv::Mat& out) {
  check_image_size(bytes);
  if (bytes.empty() || bytes.size() > INT_MAX) throw std::runtime_error("image data does not decode");
  // This matrix borrows the input bytes without copying; its column count is an int, hence the
  // INT_MAX limit.
  const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8U, const_cast<char*>(bytes.data()));
  out = cv::imdecode(raw, imread_flags);
  if (out.empty()) throw std::runtime_error("image data does not decode");
}

}  // namespace ostrelws
