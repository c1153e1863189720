#include "codecs/utf8.h"

#include <algorithm>

namespace ostrelws {
namespace {

// One sequence from text[i]; sets `length` to the bytes it took.
uint32_t decode_one(std::string_view text, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<uint8_t>(text[i]);
  length = 1;
  if (lead < 0x80) return lead;
  // Continuation bytes after the lead; LEAST is the smallest code point that needs them.
  const std::size_t extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
  if (extra == 0) return REPLACEMENT_CHARACTER;
  static constexpr uint32_t LEAST[] = {0, 0x80, 0x800, 0x10000};
  uint32_t cp = lead & (0x3Fu >> extra);
  if (text.size() - i <= extra) return REPLACEMENT_CHARACTER;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return REPLACEMENT_CHARACTER;
    cp = (cp << 6) | (next & 0x3Fu);
  }
  if (cp < LEAST[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return REPLACEMENT_CHARACTER;
  length = extra + 1;
  return cp;
}

}  // namespace

std::optional<std::vector<uint32_t>> utf8_code_points(std::string_view text, std::size_t max_count) {
  std::vector<uint32_t> out;
  out.reserve(std::min(text.size(), max_count));
  for (std::size_t i = 0; i < text.size();) {
    if (out.size() == max_count) return std::nullopt;
    std::size_t length = 1;
    out.push_back(decode_one(text, i, length));
    i += length;
  }
  return out;
}

}  // namespace ostrelws
