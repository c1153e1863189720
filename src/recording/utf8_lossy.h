#pragma once
// Text fields of commands are whatever bytes the phone sent; descriptions and replay lists
// need valid UTF-8.
#include <cstddef>
#include <string>

#include "protocol/bytes.h"

namespace ostrelws {

// Each maximal invalid subsequence becomes U+FFFD.
std::string utf8_lossy(ByteView bytes);

// Number of code points of valid UTF-8 text.
size_t utf8_length(const std::string& text);

// The first `count` code points of valid UTF-8 text.
std::string utf8_prefix(const std::string& text, size_t count);

}  // namespace ostrelws
