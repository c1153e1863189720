// The Golomb-Rice codes bit for bit, at the edges the known-answer vectors rarely reach:
// escapes, the widest remainders, codes longer than a word, a sign bit pushing a code past
// 32 bits. Each code follows 30 one-bits, so that it straddles a word boundary.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bit_writer.h"

namespace ostrelws::gfwx::testing {
namespace {

// Writes each word from bit 31 down, the order in which codes fill it.
std::string bits_of(const std::vector<uint32_t>& words) {
  std::string bits;
  for (uint32_t word : words)
    for (int b = 31; b >= 0; --b) bits += ((word >> b) & 1u) ? '1' : '0';
  return bits;
}

std::string without_spaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

// A code is listed as its quotient in zeros, a 1, the remainder in pot bits and, for put_signed, a
// sign bit that is 1 for positive values.
struct CodeCase {
  const char* name;
  std::function<void(BitWriter&)> put;
  const char* bits;  // spaces only for reading
};

TEST(GfwxBitWriter, CodesMatchTheirDefinitionAcrossWordBoundaries) {
  // Twelve zeros are an escape: 12 << pot is subtracted and pot grows by 4, up to 24. For 50 at
  // pot 2 that leaves 50 - 48 = 2, written at pot 6 as 1 000010. Interleaving maps 0, 1, -1, 2 to
  // 0, 1, 2, 3, so -1 at pot 0 is 001.
  const CodeCase cases[] = {
      {"unsigned 0, pot 0", [](BitWriter& w) { put_unsigned(w, 0, 0); }, "1"},
      {"unsigned 13, pot 2", [](BitWriter& w) { put_unsigned(w, 2, 13); }, "000 1 01"},
      {"last quotient before the escape", [](BitWriter& w) { put_unsigned(w, 0, 11); },
       "00000000000 1"},
      {"one escape, pot 0 to 4", [](BitWriter& w) { put_unsigned(w, 0, 12); },
       "000000000000 1 0000"},
      {"one escape, pot 2 to 6", [](BitWriter& w) { put_unsigned(w, 2, 50); },
       "000000000000 1 000010"},
      {"two escapes", [](BitWriter& w) { put_unsigned(w, 0, 12 + (12 << 4) + 3); },
       "000000000000 000000000000 1 00000011"},
      {"36-bit code without escape", [](BitWriter& w) { put_unsigned(w, 24, (11u << 24) | 5); },
       "00000000000 1 000000000000000000000101"},
      {"escape at the largest pot keeps it", [](BitWriter& w) { put_unsigned(w, 24, (12u << 24) | 7); },
       "000000000000 1 000000000000000000000111"},
      {"signed -3, pot 1", [](BitWriter& w) { put_signed(w, 1, -3); }, "0 1 1 0"},
      {"signed 0 has no sign bit", [](BitWriter& w) { put_signed(w, 1, 0); }, "1 0"},
      {"signed 5, pot 4", [](BitWriter& w) { put_signed(w, 4, 5); }, "1 0101 1"},
      {"signed -12 escapes, then its sign", [](BitWriter& w) { put_signed(w, 0, -12); },
       "000000000000 1 0000 0"},
      {"sign bit makes the code 33 bits", [](BitWriter& w) { put_signed(w, 20, (11 << 20) + 1); },
       "00000000000 1 00000000000000000001 1"},
      {"interleaved -1, pot 0", [](BitWriter& w) { put_interleaved(w, 0, -1); }, "001"},
      {"interleaved 2, pot 1", [](BitWriter& w) { put_interleaved(w, 1, 2); }, "0 1 1"},
      {"interleaved 0, pot 0", [](BitWriter& w) { put_interleaved(w, 0, 0); }, "1"},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    put_bits(w, (1u << 30) - 1, 30);
    c.put(w);
    // Moves the last, partly filled word into w.words; without it the end of the code would be
    // absent from the comparison.
    flush_word(w);
    std::string expected = std::string(30, '1') + without_spaces(c.bits);
    // Pads to whole words: 30 + 33 bits become 64. Signed 0 at pot 1 fills exactly 32, so there
    // the flush must not add an empty word.
    expected.resize((expected.size() + 31) / 32 * 32, '0');
    EXPECT_EQ(bits_of(w.words), expected);
  }
}

}  // namespace
}  // namespace ostrelws::gfwx::testing
