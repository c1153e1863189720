#pragma once
// libostrel_images: OpenCV's image codecs (imgcodecs and the ~140 libraries it pulls in),
// loaded on first use. The module and its callers share OpenCV's core library, so
// matrices cross as they are.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cv {
class Mat;
}

namespace ostrelws {

struct ImagesModule {
  // cv::imdecode of `size` bytes with its flags; `out` is empty when they do not decode.
  void (*decode)(const uint8_t* data, std::size_t size, int imread_flags, cv::Mat& out);
  // cv::imencode: `extension` such as ".png", `params` its flag and value pairs.
  bool (*encode)(const char* extension, const cv::Mat& image, const std::vector<int>& params,
                 std::vector<uint8_t>& out);
};

}  // namespace ostrelws

// The module's one export: its table.
inline constexpr const char* IMAGES_MODULE_FILE = "libostrel_images.so";
inline constexpr const char* IMAGES_MODULE_ENTRY = "ostrel_images_module";
extern "C" const ostrelws::ImagesModule* ostrel_images_module();
