#pragma once
// What the leading bytes of a PNG or JPEG say about it, read without decoding, so that
// sizes chosen by the sender are checked before pixels are allocated.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrelws {

// Pictures larger than this many pixels are refused before decoding.
inline constexpr uint64_t IMAGE_MAX_PIXELS = uint64_t{1} << 25;

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = 0;
};

// PNG colour types as IHDR names them.
inline constexpr int PNG_GREY = 0;
inline constexpr int PNG_PALETTE = 3;

bool is_png(std::string_view bytes);

// The IHDR of a PNG, when the data starts with the signature and a whole IHDR chunk.
std::optional<PngHeader> read_png_header(std::string_view png);

// Types of the chunks before the first IDAT, in file order; the walk stops at a chunk
// that is cut short.
std::vector<std::string_view> png_chunk_types_before_idat(std::string_view png);

// Width and height from a JPEG's frame header; none when no whole one is found.
std::optional<std::pair<uint32_t, uint32_t>> read_jpeg_size(std::string_view jpeg);

// Throws std::runtime_error when a PNG or JPEG declares more than IMAGE_MAX_PIXELS.
void check_image_size(std::string_view image_bytes);

}  // namespace ostrelws
