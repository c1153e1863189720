#pragma once
// Little-endian field writers for outgoing packets. Values are cut to the field
// width, which also wraps signed fields two's-complement style.
#include <bit>
#include <cstdint>

#include "base/bytes.h"

namespace ostrelws {

inline void put_le(Bytes& out, uint64_t value, int width) {
  for (int k = 0; k < width; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}

inline void put_f32_le(Bytes& out, float value) { put_le(out, std::bit_cast<uint32_t>(value), 4); }

}  // namespace ostrelws
