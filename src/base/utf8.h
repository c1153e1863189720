#pragma once
// UTF-8 as the glasses read it: texts are whatever bytes the phone sent, so every reader
// replaces what is not well-formed the same way, one U+FFFD per maximal invalid subpart.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace ostrelws {

inline constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Utf8Read {
  uint32_t code_point;  // U+FFFD when the bytes are not well-formed
  std::size_t length;   // bytes taken, at least 1
  bool well_formed;
};

// The sequence starting at text[at] (at < text.size()).
Utf8Read read_utf8(std::string_view text, std::size_t at);

// Well-formed sequences copied, the rest replaced.
std::string utf8_lossy(std::string_view bytes);
std::string utf8_lossy(ByteView bytes);

// The code points of text; none when it holds more than max_count of them.
std::optional<std::vector<uint32_t>> utf8_code_points(std::string_view text, std::size_t max_count);

// Count and cut valid UTF-8 by code point, never splitting one.
std::size_t utf8_length(std::string_view text);
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace ostrelws
