/*
 * Appends JSON tokens straight into a growing character buffer. Each method asks for room for its
 * worst case, writes through a raw pointer and commits the end position, with a flag deciding
 * whether a comma goes before the next token. Numbers have several paths, so that whole values and
 * pixel coordinates avoid the costlier general formatting.
 */
#include "viewer/snapshot_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/utf8.h"

namespace ostrelws {

namespace {

constexpr char HEX[] = "0123456789abcdef";
// Integral reals below this print exactly through the integer path.
constexpr double EXACT_INTEGRAL_LIMIT = 1e15;
// Longest text of one number: a double's shortest form, or an integer and ".0".
constexpr std::size_t NUMBER_ROOM = 32;
// Projected coordinates beyond this are far off screen; they keep their full digits.
constexpr double PIXEL_ROUNDING_LIMIT = 1e9;
constexpr int64_t PIXEL_SCALE = 1000;
// Worst case per input byte: a control byte as \u00XX.
constexpr std::size_t ESCAPE_ROOM_PER_BYTE = 6;

char* put_u_escape(char* p, uint32_t unit) {
  *p++ = '\\';
  *p++ = 'u';
  *p++ = HEX[(unit >> 12) & 0xF];
  *p++ = HEX[(unit >> 8) & 0xF];
  *p++ = HEX[(unit >> 4) & 0xF];
  *p++ = HEX[unit & 0xF];
  return p;
}

// Code points above U+FFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving D83D
// and DE00.
char* put_code_point(char* p, uint32_t cp) {
  if (cp < 0x10000) return put_u_escape(p, cp);
  cp -= 0x10000;
  p = put_u_escape(p, 0xD800 + (cp >> 10));
  return put_u_escape(p, 0xDC00 + (cp & 0x3FF));
}

char* put_escape(char* p, unsigned char c) {
  char shorthand = 0;
  switch (c) {
    case '"': shorthand = '"'; break;
    case '\\': shorthand = '\\'; break;
    case '\b': shorthand = 'b'; break;
    case '\f': shorthand = 'f'; break;
    case '\n': shorthand = 'n'; break;
    case '\r': shorthand = 'r'; break;
    case '\t': shorthand = 't'; break;
    default: return put_u_escape(p, c);
  }
  *p++ = '\\';
  *p++ = shorthand;
  return p;
}

}  // namespace

// At least doubling keeps repeated appends cheap. Resizing may move the buffer, so pointers
// obtained earlier must not be used afterwards.
void JsonWriter::grow(std::size_t n) { out_.resize(std::max(out_.size() * 2, pos_ + n + 4096)); }

void JsonWriter::append_escaped(std::string_view text) {
  // Reserving six characters per byte plus two quotes up front lets the loop write without
  // checking for space.
  char* p = room(text.size() * ESCAPE_ROOM_PER_BYTE + 2);
  *p++ = '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      *p++ = static_cast<char>(c);
      ++i;
    } else if (c >= 0x80) {
      const Utf8Read r = read_utf8(text, i);
      i += r.length;
      p = put_code_point(p, r.code_point);
    } else {
      p = put_escape(p, c);
      ++i;
    }
  }
  *p++ = '"';
  commit(p);
}

void JsonWriter::key(std::string_view name) {
  commit(separate(room(0)));
  append_escaped(name);
  char* p = room(1);
  *p++ = ':';
  commit(p);
  // The value after the colon must not be preceded by a comma.
  need_comma_ = false;
}

void JsonWriter::string(std::string_view text) {
  commit(separate(room(0)));
  append_escaped(text);
}

void JsonWriter::real(double value) {
  char* p = separate(room(NUMBER_ROOM));
  if (!std::isfinite(value)) {
    std::memcpy(p, "0.0", 3);
    commit(p + 3);
    return;
  }
  // Display coordinates are mostly whole numbers: print those without the shortest-digits search.
  if (value == std::trunc(value) && std::fabs(value) < EXACT_INTEGRAL_LIMIT) {
    // Converting to an integer would lose the sign of negative zero, so it is written by hand and
    // gives "-0.0".
    if (value == 0.0 && std::signbit(value)) *p++ = '-';
    p = std::to_chars(p, p + NUMBER_ROOM, static_cast<int64_t>(value)).ptr;
    std::memcpy(p, ".0", 2);
    commit(p + 2);
    return;
  }
  char* const start = p;
  p = std::to_chars(p, p + NUMBER_ROOM, value).ptr;
  // Large whole numbers can come out as bare digits, such as 1234567890123456; ".0" keeps them
  // recognisable as reals.
  if (std::find_if(start, p, [](char c) { return c == '.' || c == 'e'; }) == p) {
    std::memcpy(p, ".0", 2);
    p += 2;
  }
  commit(p);
}

void JsonWriter::pixel(double value) {
  // The negated test also catches NaN, which real() then writes as 0.0. It also keeps the scaled
  // value well within int64_t.
  if (!(std::fabs(value) < PIXEL_ROUNDING_LIMIT)) {
    real(value);
    return;
  }
  // Rounds to thousandths: 12.3456 becomes 12346 and prints as "12.346".
  const int64_t scaled = std::llround(value * PIXEL_SCALE);
  char* p = separate(room(NUMBER_ROOM));
  // The sign is written separately because -0.25 has a whole part of 0. It comes from the rounded
  // value, so -0.0004 prints as "0.0".
  if (scaled < 0) *p++ = '-';
  const int64_t magnitude = scaled < 0 ? -scaled : scaled;
  p = std::to_chars(p, p + NUMBER_ROOM, magnitude / PIXEL_SCALE).ptr;
  *p++ = '.';
  int64_t fraction = magnitude % PIXEL_SCALE;
  int64_t digit = PIXEL_SCALE / 10;
  // Writes at least one digit and drops trailing zeros: a fraction of 50 gives "05", and 0 gives
  // "0".
  do {
    *p++ = static_cast<char>('0' + fraction / digit);
    fraction %= digit;
    digit /= 10;
  } while (fraction != 0 && digit != 0);
  commit(p);
}

void JsonWriter::integer(int64_t value) {
  char* p = separate(room(NUMBER_ROOM));
  commit(std::to_chars(p, p + NUMBER_ROOM, value).ptr);
}

void JsonWriter::unsigned_integer(uint64_t value) {
  char* p = separate(room(NUMBER_ROOM));
  commit(std::to_chars(p, p + NUMBER_ROOM, value).ptr);
}

}  // namespace ostrelws
