/*
 * Runs utf8_code_points over a table of well-formed and broken byte strings, then checks its count
 * limit: a text holding more code points than the limit gives no value at all, not a shortened
 * list.
 */
#include "codecs/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrelws {
namespace {

TEST(Utf8, DecodesCodePointsAndReplacesWhatIsNotUtf8) {
  constexpr uint32_t R = REPLACEMENT_CHARACTER;
  // A broken sequence costs one replacement per byte and decoding resumes at the next byte, so C3
  // 41 gives R and then 'A'.
  const struct {
    std::string text;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"", {}},
      {"Az~", {'A', 'z', '~'}},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
      {"\xC0\x80", {R, R}},                // overlong
      {"\xED\xA0\x80", {R, R, R}},         // surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},  // beyond U+10FFFF
      {"a\xFF" "b", {'a', R, 'b'}},
      {"\xE2\x82", {R, R}},  // cut short
      {"\xC3" "A", {R, 'A'}},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_code_points(c.text, 100), c.expected) << c.text;
}

TEST(Utf8, StopsBeyondTheCount) {
  EXPECT_EQ(utf8_code_points("abc", 3)->size(), 3u);
  EXPECT_FALSE(utf8_code_points("abcd", 3));
  EXPECT_FALSE(utf8_code_points("\xE2\x82\xAC\xE2\x82\xAC", 1));
}

}  // namespace
}  // namespace ostrelws
