// Arbitrary bytes as a cached image: the header checks that run before any pixel is
// allocated, then the unpacking of a packed PNG into an RGBA PNG for the page. Mutated
// chunks rarely keep a valid CRC, and the PNG library stops at a bad one, so each input is
// also tried with every whole chunk's CRC made right.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "codecs/image_header.h"
#include "codecs/packed_png.h"

namespace {

constexpr size_t SIGNATURE_BYTES = 8;

uint32_t be32(std::string_view b, size_t at) {
  return uint32_t{uint8_t(b[at])} << 24 | uint32_t{uint8_t(b[at + 1])} << 16 | uint32_t{uint8_t(b[at + 2])} << 8 |
         uint8_t(b[at + 3]);
}

std::string with_chunk_crcs(std::string png) {
  size_t at = SIGNATURE_BYTES;
  while (at + 12 <= png.size()) {
    const size_t length = be32(png, at);
    if (length > png.size() - at - 12) break;
    const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    const uint32_t crc = crc32(0, typed, static_cast<uInt>(4 + length));
    for (int k = 0; k < 4; ++k) png[at + 8 + length + k] = static_cast<char>(crc >> (24 - 8 * k));
    at += 12 + length;
  }
  return png;
}

void decode(std::string_view bytes) {
  ostrelws::read_png_header(bytes);
  ostrelws::png_chunk_types_before_idat(bytes);
  ostrelws::read_jpeg_size(bytes);
  try {
    ostrelws::check_image_size(bytes);
    ostrelws::decode_zuk_image(bytes);
  } catch (const std::runtime_error&) {
    // Refused images are logged by the caller and not shown.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  decode(bytes);
  if (ostrelws::is_png(bytes)) {
    const std::string fixed = with_chunk_crcs(std::string(bytes));
    if (fixed != bytes) decode(fixed);
  }
  return 0;
}
