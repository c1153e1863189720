/*
 * Turns the text of a range option into code ranges and counts the codes they cover.
 * parse_code_ranges cuts the text at commas, parse_range cuts each part at its dash, and
 * parse_code reads the numbers. A failure in any part passes up as nullopt, so the caller gets the
 * whole list or nothing.
 */
#include "tools/code_ranges.h"

#include <charconv>

namespace ostrelws {
namespace {

constexpr std::size_t MAX_RANGES = 255;

std::optional<uint16_t> parse_code(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::optional<CodeRange> parse_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  const std::optional<uint16_t> first = parse_code(text.substr(0, dash));
  // Without a dash the one code is both ends: "0x41" becomes 0x41-0x41.
  const std::optional<uint16_t> last =
      dash == std::string_view::npos ? first : parse_code(text.substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return CodeRange{*first, *last};
}

}  // namespace

std::optional<std::vector<CodeRange>> parse_code_ranges(std::string_view text) {
  std::vector<CodeRange> ranges;
  while (true) {
    const std::size_t comma = text.find(',');
    // Empty text or a trailing comma leaves an empty part here, which parse_code refuses.
    const std::optional<CodeRange> range = parse_range(text.substr(0, comma));
    if (!range) return std::nullopt;
    ranges.push_back(*range);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (ranges.size() > MAX_RANGES) return std::nullopt;
  return ranges;
}

std::size_t code_count(const std::vector<CodeRange>& ranges) {
  std::size_t count = 0;
  // Both ends count: 0x20-0x7E gives 126 - 32 + 1 = 95. Codes in overlapping ranges count once per
  // range.
  for (const CodeRange& range : ranges) count += std::size_t{range.last} - range.first + 1;
  return count;
}

}  // namespace ostrelws
