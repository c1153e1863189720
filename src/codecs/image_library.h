#pragma once
// The image library (OpenCV's image codecs, in the module libostrel_images, loaded with the
// first picture decoded or encoded) for the codecs' and the camera's own use; only its
// matrix type is named here, so including this header costs no OpenCV parse.
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace cv {
class Mat;
}

namespace ostrelws {

// Checks the size the data declares, then decodes with cv::imdecode's flags. Throws
// std::runtime_error when the picture is too large or does not decode, or the module is missing.
void decode_image(std::string_view bytes, int imread_flags, cv::Mat& out);

// cv::imencode: `extension` such as ".png" or ".jpg", `params` its flag and value pairs.
// Empty when it fails; throws std::runtime_error when the module is missing.
Bytes encode_image(const char* extension, const cv::Mat& image, const std::vector<int>& params);

}  // namespace ostrelws
