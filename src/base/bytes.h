#pragma once
// Byte strings as the link carries them.
#include <cstdint>
#include <span>
#include <vector>

namespace ostrelws {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

}  // namespace ostrelws
