#pragma once
// The character codes a SIF2 font carries, as inclusive ranges in file order.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrelws {

struct CodeRange {
  uint16_t first = 0;
  uint16_t last = 0;
};

// Printable ASCII and the printable half of Latin-1.
inline const std::vector<CodeRange> DEFAULT_CODE_RANGES = {{0x20, 0x7E}, {0xA0, 0xFF}};

// "0x20-0x7E,0xA0-0xFF": comma-separated ranges, each "first-last" or a single code,
// hexadecimal with "0x" or decimal. None when a part is malformed, reversed, beyond
// 0xFFFF, or when there are no ranges or more than a header can count (255).
std::optional<std::vector<CodeRange>> parse_code_ranges(std::string_view text);

std::size_t code_count(const std::vector<CodeRange>& ranges);

}  // namespace ostrelws
