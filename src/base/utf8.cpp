/*
 * Decodes UTF-8 one sequence at a time and builds both the lossy copy and the code point list on
 * that single step, so they treat malformed bytes alike. Counting and cutting skip the decoder and
 * only look for bytes that are not continuations, which suits valid text.
 */
#include "base/utf8.h"

#include <algorithm>

namespace ostrelws {
namespace {

constexpr std::string_view REPLACEMENT_UTF8 = "\xEF\xBF\xBD";

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

Utf8Read read_utf8(std::string_view text, std::size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t need = 0;
  uint32_t value = 0;
  // The second byte's range also rules out overlong forms, surrogates and code points
  // beyond U+10FFFF, so a sequence that passes is well-formed.
  uint8_t low = 0x80, high = 0xBF;
  // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {REPLACEMENT_CHARACTER, 1, false};
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (at + k >= text.size()) return {REPLACEMENT_CHARACTER, k, false};
    const auto c = static_cast<uint8_t>(text[at + k]);
    const bool fits = k == 1 ? (c >= low && c <= high) : is_continuation(c);
    // The k bytes that fitted are taken together, and the one that did not is read again as a
    // lead: E2 82 41 gives one replacement of length 2, then "A".
    if (!fits) return {REPLACEMENT_CHARACTER, k, false};
    // Each continuation adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (c & 0x3Fu);
  }
  return {value, need, true};
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Read r = read_utf8(bytes, at);
    if (r.well_formed) {
      out.append(bytes.substr(at, r.length));
    } else {
      out.append(REPLACEMENT_UTF8);
    }
    at += r.length;
  }
  return out;
}

std::string utf8_lossy(ByteView bytes) {
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<uint32_t>> utf8_code_points(std::string_view text, std::size_t max_count) {
  std::vector<uint32_t> out;
  out.reserve(std::min(text.size(), max_count));
  for (std::size_t at = 0; at < text.size();) {
    // Tested with input still left, so exactly max_count code points pass and one more gives none.
    if (out.size() == max_count) return std::nullopt;
    const Utf8Read r = read_utf8(text, at);
    out.push_back(r.code_point);
    at += r.length;
  }
  return out;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += !is_continuation(static_cast<uint8_t>(c));
  return n;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cut falls on the lead after the last one kept: for 61 C3 A9 62 and count 2 it is index
    // 3, which keeps C3 A9 whole.
    if (!is_continuation(static_cast<uint8_t>(text[i])) && seen++ == count) return text.substr(0, i);
  }
  return text;
}

}  // namespace ostrelws
