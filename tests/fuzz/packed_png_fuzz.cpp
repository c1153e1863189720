// Arbitrary bytes as a cached image: the header checks that run before any pixel is
// allocated, then the unpacking of a packed PNG into an RGBA PNG for the page.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "codecs/image_header.h"
#include "codecs/packed_png.h"
#include "quiet_stdout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ostrelws::fuzz::quiet_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ostrelws::read_png_header(bytes);
  ostrelws::png_chunk_types_before_idat(bytes);
  ostrelws::read_jpeg_size(bytes);
  try {
    ostrelws::check_image_size(bytes);
    ostrelws::decode_zuk_image(bytes);
  } catch (const std::runtime_error&) {
    // Refused images are logged by the caller and not shown.
  }
  return 0;
}
