/*
 * Formats a packed colour from its low three bytes, highest first: 0xFF102030 becomes "#102030".
 */
#include "base/byte_readers.h"

#include <array>

#include "base/util.h"

namespace ostrelws {

std::string _argb_to_hex_rgb(uint32_t argb) {
  const std::array<uint8_t, 3> rgb{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                   static_cast<uint8_t>(argb)};
  return "#" + to_hex(rgb);
}

}  // namespace ostrelws
