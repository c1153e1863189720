#pragma once
// UTF-8 text to Unicode code points, for looking glyphs up by code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrelws {

inline constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Malformed, overlong and surrogate sequences become U+FFFD, one per byte that starts
// nothing valid. None when the text holds more than max_count code points.
std::optional<std::vector<uint32_t>> utf8_code_points(std::string_view text, std::size_t max_count);

}  // namespace ostrelws
