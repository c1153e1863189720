#pragma once
// The stream's bit packing and its limited-length Golomb-Rice codes. Bits fill 32-bit words
// from the most significant end; each finished word is stored as written, so the bytes on
// a little-endian machine come out little-endian, as the format wants. The common cases are
// inline: they run once or twice for every coded coefficient.
#include <cstdint>
#include <vector>

namespace ostrelws::gfwx {

struct BitWriter {
  std::vector<uint32_t> words;
  uint64_t pending = 0;  // the low pending_bits bits are not yet in a word; any above are spent
  int pending_bits = 0;  // 0..31
};

// count 0..32; value holds no bits above count.
inline void put_bits(BitWriter& w, uint32_t value, int count) {
  w.pending = (w.pending << count) | value;
  w.pending_bits += count;
  if (w.pending_bits >= 32) {
    w.pending_bits -= 32;
    w.words.push_back(static_cast<uint32_t>(w.pending >> w.pending_bits));
  }
}

// Pads with zero bits up to the next word boundary.
inline void flush_word(BitWriter& w) {
  if (w.pending_bits > 0) put_bits(w, 0, 32 - w.pending_bits);
}

constexpr uint32_t kEscapeQuotient = 12;
constexpr int kLargestPot = 24;

// The escaped and the widest codes of put_unsigned.
void put_unsigned_long(BitWriter& w, int pot, uint32_t value);

// Without a branch, which the compiler would otherwise make: signs are a coin toss.
inline uint32_t magnitude_of(int32_t value) {
  const uint32_t all_sign = static_cast<uint32_t>(value >> 31);
  return (static_cast<uint32_t>(value) ^ all_sign) - all_sign;
}

// Golomb-Rice code with parameter pot (0..24): quotient in unary (zeros ended by a one),
// remainder in pot bits. Quotients of 12 or more escape to a code with pot + 4 (at most 24).
inline void put_unsigned(BitWriter& w, int pot, uint32_t value) {
  const uint32_t quotient = value >> pot;
  // Used only below kEscapeQuotient; the mask keeps a huge quotient from overflowing it.
  const int count = static_cast<int>(quotient & 63) + pot + 1;
  if (quotient >= kEscapeQuotient || count > 32) {
    put_unsigned_long(w, pot, value);
    return;
  }
  // The unary zeros are the leading zeros of the one and the remainder written in count bits.
  put_bits(w, (uint32_t{1} << pot) | (value & ((uint32_t{1} << pot) - 1)), count);
}

// Zero, then positive and negative values alternating: 0, 1, -1, 2, -2 ...
inline void put_interleaved(BitWriter& w, int pot, int32_t value) {
  const uint32_t magnitude = magnitude_of(value);
  put_unsigned(w, pot, value <= 0 ? 2 * magnitude : 2 * magnitude - 1);
}

// Magnitude, then one sign bit (1 = positive) when the value is not zero.
inline void put_signed(BitWriter& w, int pot, int32_t value) {
  const uint32_t magnitude = magnitude_of(value);
  const uint32_t quotient = magnitude >> pot;
  const int sign_bits = value != 0 ? 1 : 0;
  const int count = static_cast<int>(quotient & 63) + pot + 1 + sign_bits;  // as in put_unsigned
  if (quotient >= kEscapeQuotient || count > 32) {
    put_unsigned_long(w, pot, magnitude);
    put_bits(w, value > 0 ? 1 : 0, sign_bits);
    return;
  }
  // put_unsigned's code with the sign bit (if any) appended, in one put: whether a value
  // is zero is a coin toss.
  const uint32_t code = (uint32_t{1} << pot) | (magnitude & ((uint32_t{1} << pot) - 1));
  put_bits(w, (code << sign_bits) | (value > 0 ? 1 : 0), count);
}

}  // namespace ostrelws::gfwx
