#pragma once
// Little-endian field readers for command payloads. Reading past the end throws
// std::out_of_range, so a framing bug becomes a caught error, not a wild read.
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/bytes.h"

namespace ostrelws {

namespace detail {
inline void check_span(ByteView b, std::size_t i, std::size_t width) {
  if (i > b.size() || b.size() - i < width) {
    throw std::out_of_range("field read past the end of the payload");
  }
}

inline uint32_t read_le(ByteView b, std::size_t i, std::size_t width) {
  check_span(b, i, width);
  uint32_t v = 0;
  for (std::size_t k = 0; k < width; ++k) v |= static_cast<uint32_t>(b[i + k]) << (8 * k);
  return v;
}
}  // namespace detail

inline uint8_t _u8(ByteView b, std::size_t i) { return static_cast<uint8_t>(detail::read_le(b, i, 1)); }
inline uint16_t _u16_le(ByteView b, std::size_t i) { return static_cast<uint16_t>(detail::read_le(b, i, 2)); }
inline int16_t _i16_le(ByteView b, std::size_t i) { return static_cast<int16_t>(detail::read_le(b, i, 2)); }
inline uint32_t _u32_le(ByteView b, std::size_t i) { return detail::read_le(b, i, 4); }
inline float _f32_le(ByteView b, std::size_t i) { return std::bit_cast<float>(detail::read_le(b, i, 4)); }

// 12.4 fixed point.
inline double _fx16(int v) { return v / 16.0; }

// A resource payload ends with its CRC; 0 when there is no room for one.
inline uint32_t _extract_crc(ByteView full) { return full.size() < 4 ? 0 : _u32_le(full, full.size() - 4); }

// "#rrggbb" in lower case; alpha is dropped.
std::string _argb_to_hex_rgb(uint32_t argb);

}  // namespace ostrelws
