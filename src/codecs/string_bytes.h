#pragma once
// The codecs keep file contents in std::string; the shared byte helpers take spans.
#include <string_view>

#include "base/bytes.h"

namespace ostrelws {

inline ByteView bytes_of(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

}  // namespace ostrelws
