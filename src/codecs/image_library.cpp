/*
 * Passes decoding and encoding on to a separately loaded module, adding the size check before a
 * decode and turning failures into an exception or an empty result.
 */
#include "codecs/image_library.h"

#include <opencv2/core.hpp>

#include <climits>
#include <stdexcept>

#include "base/native_library.h"
#include "codecs/image_header.h"
#include "images_module.h"

namespace ostrelws {
namespace {

const ImagesModule& images_module() {
  // Built by the first call, and only once even when threads race to it.
  static const NativeModule<ImagesModule> module(IMAGES_MODULE_FILE, IMAGES_MODULE_ENTRY);
  return module.table();
}

}  // namespace

void decode_image(std::string_view bytes, int imread_flags, cv::Mat& out) {
  // Must come first, so that an oversized picture is refused before its pixels are allocated.
  check_image_size(bytes);
  if (bytes.empty() || bytes.size() > INT_MAX) throw std::runtime_error("image data does not decode");
  images_module().decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), imread_flags, out);
  // A failed decode is recognised by the empty matrix.
  if (out.empty()) throw std::runtime_error("image data does not decode");
}

Bytes encode_image(const char* extension, const cv::Mat& image, const std::vector<int>& params) {
  Bytes out;
  if (!images_module().encode(extension, image, params, out)) out.clear();
  return out;
}

}  // namespace ostrelws
