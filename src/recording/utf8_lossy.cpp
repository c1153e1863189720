/*
 * Turns arbitrary bytes into valid UTF-8, and counts and cuts such text by code points rather than
 * bytes.
 */
#include "recording/utf8_lossy.h"

namespace ostrelws {
namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Bytes of the well-formed sequence starting at `at`, or 0 with `bad` set to the length
// of the maximal subpart to replace.
size_t sequence_length(ByteView b, size_t at, size_t& bad) {
  const uint8_t lead = b[at];
  bad = 1;
  if (lead < 0x80) return 1;
  size_t need;
  uint8_t lo = 0x80, hi = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    // The second byte has a narrower range after some leads: this shuts out overlong forms after
    // 0xE0 and 0xF0, surrogates after 0xED, and values above U+10FFFF after 0xF4.
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < need; ++k) {
    if (at + k >= b.size()) return 0;
    const uint8_t c = b[at + k];
    const bool ok = k == 1 ? (c >= lo && c <= hi) : is_continuation(c);
    if (!ok) return 0;
    // Grows with each good byte: E2 82 41 stops with bad = 2, giving one replacement, and 41 is
    // then read as "A". It is at least 1, so the caller's loop moves on.
    bad = k + 1;
  }
  return need;
}

}  // namespace

std::string utf8_lossy(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    size_t bad = 1;
    const size_t n = sequence_length(bytes, at, bad);
    if (n == 0) {
      out += REPLACEMENT;
      at += bad;
      continue;
    }
    out.append(reinterpret_cast<const char*>(bytes.data() + at), n);
    at += n;
  }
  return out;
}

size_t utf8_length(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += !is_continuation(static_cast<uint8_t>(c));
  return n;
}

std::string utf8_prefix(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // seen goes up only at the first byte of a character, so the cut cannot split one: "aéb" with
    // count 2 stops at byte 3 and gives "aé".
    if (!is_continuation(static_cast<uint8_t>(text[i])) && seen++ == count) return text.substr(0, i);
  }
  return text;
}

}  // namespace ostrelws
