#pragma once
// Packed PNGs: greyscale PNGs whose samples are RGB332, RGB565 or RGBA4444 colours,
// marked by a private chunk before the image data.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/rgba_image.h"

namespace ostrelws {

// "edXX", "edDX" or "edDA" when such a chunk comes before the first IDAT; else none.
std::optional<std::string> get_zuk_chunk_type(std::string_view png);

// One sample to a colour. The 16-bit forms take the sample as PNG stores it (big-endian),
// so its two bytes are swapped to get the colour word; an 8-bit sample becomes the high byte.
Rgba index2color_RGB332(uint32_t sample);
Rgba index2color_RGB565(uint32_t sample);
Rgba index2color_RGBA4444(uint32_t sample);

// The packed PNG unpacked to an RGBA PNG; data without a marker chunk comes back as
// given. Throws std::runtime_error when the data does not decode, is too large, or its
// pixels are not single samples.
std::string decode_zuk_image(std::string_view png);

}  // namespace ostrelws
