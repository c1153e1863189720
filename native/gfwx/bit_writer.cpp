#include "bit_writer.h"

namespace ostrelws::gfwx {

void put_unsigned_long(BitWriter& w, int pot, uint32_t value) {
  // Each escape spends kEscapeQuotient zeros and moves to a wider remainder.
  while ((value >> pot) >= kEscapeQuotient) {
    put_bits(w, 0, static_cast<int>(kEscapeQuotient));
    value -= kEscapeQuotient << pot;
    pot = pot < kLargestPot - 4 ? pot + 4 : kLargestPot;
  }
  const uint32_t quotient = value >> pot;
  put_bits(w, 0, static_cast<int>(quotient));
  const uint32_t remainder = value & ((uint32_t{1} << pot) - 1);
  put_bits(w, (uint32_t{1} << pot) | remainder, pot + 1);
}

}  // namespace ostrelws::gfwx
