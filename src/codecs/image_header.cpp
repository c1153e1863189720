/*
 * Reads the declared size and chunk types out of PNG and JPEG bytes by bounds-checked steps. PNG
 * data goes through chunk_at, which yields a chunk only when it is whole; JPEG data is walked
 * marker by marker up to the frame header. check_image_size tries the PNG reader first and the
 * JPEG reader second. Chunk views point into the caller's bytes, and CRCs are stepped over, not
 * verified.
 */
#include "codecs/image_header.h"

#include <fmt/format.h>

#include <stdexcept>

#include "codecs/string_bytes.h"
#include "base/util.h"

namespace ostrelws {
namespace {

constexpr std::size_t PNG_SIGNATURE_SIZE = 8;
constexpr std::size_t CHUNK_OVERHEAD = 12;  // length, type, CRC

// The caller makes sure the bytes exist. The cast to uint8_t keeps a byte of 0x80 or more from
// sign-extending over the bits already gathered.
uint32_t be(std::string_view b, std::size_t i, int width) {
  uint32_t v = 0;
  for (int k = 0; k < width; ++k) v = (v << 8) | static_cast<uint8_t>(b[i + k]);
  return v;
}

struct Chunk {
  std::string_view type;
  std::string_view data;
};

// The chunk at `at`, when all of it lies inside the data.
std::optional<Chunk> chunk_at(std::string_view png, std::size_t at) {
  if (png.size() < at || png.size() - at < CHUNK_OVERHEAD) return std::nullopt;
  const uint32_t length = be(png, at, 4);
  // The check above keeps this subtraction from wrapping, whatever length the data claims.
  if (png.size() - at - CHUNK_OVERHEAD < length) return std::nullopt;
  return Chunk{png.substr(at + 4, 4), png.substr(at + 8, length)};
}

}  // namespace

bool is_png(std::string_view bytes) { return _mime_from_image_bytes(bytes_of(bytes)) == "image/png"; }

std::optional<PngHeader> read_png_header(std::string_view png) {
  if (!is_png(png)) return std::nullopt;
  const auto ihdr = chunk_at(png, PNG_SIGNATURE_SIZE);
  if (!ihdr || ihdr->type != "IHDR" || ihdr->data.size() < 13) return std::nullopt;
  return PngHeader{be(ihdr->data, 0, 4), be(ihdr->data, 4, 4), static_cast<uint8_t>(ihdr->data[8]),
                   static_cast<uint8_t>(ihdr->data[9])};
}

std::vector<std::string_view> png_chunk_types_before_idat(std::string_view png) {
  std::vector<std::string_view> types;
  if (!is_png(png)) return types;
  std::size_t at = PNG_SIGNATURE_SIZE;
  while (const auto chunk = chunk_at(png, at)) {
    if (chunk->type == "IDAT" || chunk->type == "IEND") break;
    types.push_back(chunk->type);
    // An IHDR with 13 data bytes at 8 puts the next chunk at 8 + 12 + 13 = 33.
    at += CHUNK_OVERHEAD + chunk->data.size();
  }
  return types;
}

std::optional<std::pair<uint32_t, uint32_t>> read_jpeg_size(std::string_view jpeg) {
  if (_mime_from_image_bytes(bytes_of(jpeg)) != "image/jpeg") return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (static_cast<uint8_t>(jpeg[at]) != 0xFF) return std::nullopt;
    const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      at += 2;
      continue;
    }
    const uint32_t length = be(jpeg, at + 2, 2);
    // C4, C8 and CC lie inside the frame marker range but do not start a frame.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > jpeg.size()) return std::nullopt;
      // One byte of sample precision follows the length, then height, then width, so the pair is
      // read back to front.
      return std::pair{be(jpeg, at + 7, 2), be(jpeg, at + 5, 2)};
    }
    if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;
    // The length counts its own two bytes but not the marker: length 16 at 2 leads to 20.
    at += 2 + length;
  }
  return std::nullopt;
}

void check_image_size(std::string_view image_bytes) {
  std::optional<std::pair<uint32_t, uint32_t>> size;
  if (const auto png = read_png_header(image_bytes)) {
    size = std::pair{png->width, png->height};
  } else {
    size = read_jpeg_size(image_bytes);
  }
  // The product is taken in 64 bits, as 65536 x 65536 would wrap to 0 in 32. 8192 x 4096 is
  // exactly the limit and passes.
  if (size && uint64_t{size->first} * size->second > IMAGE_MAX_PIXELS) {
    throw std::runtime_error(fmt::format("image of {}x{} pixels is too large", size->first, size->second));
  }
}

}  // namespace ostrelws
