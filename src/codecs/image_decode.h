#pragma once
// Decoding through the image library for the codecs' own use; only its matrix type is
// named here, so including this header costs no OpenCV parse.
#include <string_view>

namespace cv {
class Mat;
}

namespace ostrelws {

// Checks the size the data declares, then decodes with cv::imdecode's flags. Throws
// std::runtime_error when the picture is too large or does not decode.
void decode_image(std::string_view bytes, int imread_flags, cv::Mat& out);

}  // namespace ostrelws
