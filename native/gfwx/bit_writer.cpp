/*
 * Packs codes into 32-bit words through a 64-bit accumulator. The signed and interleaved forms
 * reduce to put_unsigned, which emits everything through put_bits. Bits short of a whole word stay
 * in pending, so flush_word must run before the words are taken.
 */
#include "bit_writer.h"

#include <cstdlib>

namespace ostrelws::gfwx {

namespace {
constexpr uint32_t kEscapeQuotient = 12;
constexpr int kLargestPot = 24;
}  // namespace

void put_bits(BitWriter& w, uint32_t value, int count) {
  // At most 31 bits wait between calls, so 32 more still fit and one call completes at most one
  // word.
  w.pending = (w.pending << count) | value;
  w.pending_bits += count;
  if (w.pending_bits >= 32) {
    w.pending_bits -= 32;
    w.words.push_back(static_cast<uint32_t>(w.pending >> w.pending_bits));
    w.pending &= (uint64_t{1} << w.pending_bits) - 1;
  }
}

void flush_word(BitWriter& w) {
  if (w.pending_bits > 0) put_bits(w, 0, 32 - w.pending_bits);
}

void put_unsigned(BitWriter& w, int pot, uint32_t value) {
  // Each escape spends kEscapeQuotient zeros and moves to a wider remainder.
  while ((value >> pot) >= kEscapeQuotient) {
    put_bits(w, 0, static_cast<int>(kEscapeQuotient));
    value -= kEscapeQuotient << pot;
    pot = pot < kLargestPot - 4 ? pot + 4 : kLargestPot;
  }
  const uint32_t quotient = value >> pot;
  put_bits(w, 0, static_cast<int>(quotient));
  const uint32_t remainder = value & ((uint32_t{1} << pot) - 1);
  // The leading one ends the unary zeros. Value 50 with pot 0 escapes once to 38 with pot 4, then
  // writes two zeros, a one and remainder 6.
  put_bits(w, (uint32_t{1} << pot) | remainder, pot + 1);
}

void put_interleaved(BitWriter& w, int pot, int32_t value) {
  const uint32_t magnitude = static_cast<uint32_t>(std::abs(value));
  put_unsigned(w, pot, value <= 0 ? 2 * magnitude : 2 * magnitude - 1);
}

void put_signed(BitWriter& w, int pot, int32_t value) {
  put_unsigned(w, pot, static_cast<uint32_t>(std::abs(value)));
  if (value != 0) put_bits(w, value > 0 ? 1 : 0, 1);
}

}  // namespace ostrelws::gfwx
