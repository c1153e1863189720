#pragma once
// PNG encoding of raw pixel buffers, and re-encoding of other pictures as PNG, without
// exposing the image library to callers.
#include <cstdint>
#include <string>
#include <string_view>

#include "codecs/rgba_image.h"

namespace ostrelws {

// rgba: width x height x 4 bytes, row-major, R G B A order. zlib_level 0..9.
std::string encode_png_rgba(const uint8_t* rgba, int width, int height, int zlib_level = 3);
// rgb: width x height x 3 bytes, R G B order.
std::string encode_png_rgb(const uint8_t* rgb, int width, int height, int zlib_level = 3);

// Decodes PNG/JPEG (and the other formats the image library knows) and re-encodes as
// PNG; trailing bytes after a PNG's IEND are ignored. Throws std::runtime_error.
std::string transcode_to_png(std::string_view image_bytes);

// Any picture the image library decodes (grey or colour, with or without alpha, 8 or 16
// bits) as 8-bit straight RGBA. Throws std::runtime_error.
RgbaImage decode_rgba(std::string_view image_bytes);

}  // namespace ostrelws
