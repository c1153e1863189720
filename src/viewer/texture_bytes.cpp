/*
 * Picks the bytes and media type for a texture: a stored video frame once the slot is no longer
 * video, otherwise the upload, trimmed and unpacked where its content calls for it.
 */
#include "viewer/texture_bytes.h"

#include <array>
#include <cstdint>
#include <exception>
#include <string_view>

#include "codecs/packed_png.h"
#include "codecs/png_codec.h"
#include "base/util.h"

namespace ostrelws {
namespace {

ByteView as_bytes(std::string_view s) { return ByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

}  // namespace

TextureBody texture_bytes(const TextureSource& source) {
  if (!source.is_video && source.decoded_png && !source.decoded_png->empty()) {
    return {*source.decoded_png, "image/png"};
  }
  if (source.data.empty()) return {"", "application/octet-stream"};
  std::string_view r = source.data;
  const std::string_view sniffed = _mime_from_image_bytes(as_bytes(r));
  // Only data recognised as an image loses its last four bytes; unrecognised data goes out whole.
  if (sniffed != "application/octet-stream" && r.size() > 4) r.remove_suffix(4);
  const std::string media_type(_mime_from_image_bytes(as_bytes(r)));
  if (media_type == "image/png" && get_zuk_chunk_type(r)) {
    try {
      // If unpacking throws, control falls through to the return below with the trimmed bytes.
      return {decode_zuk_image(r), "image/png"};
    } catch (const std::exception&) {
      // Served as uploaded.
    }
  }
  return {std::string(r), media_type};
}

const std::string& dynamic_placeholder_png() {
  // Encoded on the first call and kept, so the returned reference stays valid; initialisation of a
  // local static is thread-safe.
  static const std::string png = [] {
    const std::array<uint8_t, 4> transparent{0, 0, 0, 0};
    return encode_png_rgba(transparent.data(), 1, 1);
  }();
  return png;
}

}  // namespace ostrelws
