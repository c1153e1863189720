#pragma once
// The stream's bit packing and its limited-length Golomb-Rice codes. Bits fill 32-bit words
// from the most significant end; each finished word is stored as written, so the bytes on
// a little-endian machine come out little-endian, as the format wants.
#include <cstdint>
#include <vector>

namespace ostrelws::gfwx {

struct BitWriter {
  std::vector<uint32_t> words;
  uint64_t pending = 0;  // bits not yet in a whole word, right-aligned
  int pending_bits = 0;
};

// count 0..32; value holds no bits above count.
void put_bits(BitWriter& w, uint32_t value, int count);
// Pads with zero bits up to the next word boundary.
void flush_word(BitWriter& w);

// Golomb-Rice code with parameter pot: quotient in unary (zeros ended by a one), remainder
// in pot bits. Quotients of 12 or more escape to a code with pot + 4 (at most 24).
void put_unsigned(BitWriter& w, int pot, uint32_t value);
// Zero, then positive and negative values alternating: 0, 1, -1, 2, -2 ...
void put_interleaved(BitWriter& w, int pot, int32_t value);
// Magnitude, then one sign bit (1 = positive) when the value is not zero.
void put_signed(BitWriter& w, int pot, int32_t value);

}  // namespace ostrelws::gfwx
