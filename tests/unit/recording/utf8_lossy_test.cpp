/*
 * Checks the conversion of arbitrary bytes to valid UTF-8 and the helpers that count and cut text
 * by code point rather than by byte.
 */
#include "recording/utf8_lossy.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrelws {
namespace {

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  const std::string R = "\xEF\xBF\xBD";
  // Literals such as "a\xFF" "b" are split because a hex escape would otherwise swallow the
  // following hex digit.
  const std::pair<std::string_view, std::string> cases[] = {
      {"plain", "plain"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xE2\x82", R},                           // cut-off sequence: one replacement
      {"\xE2\x82" "A", R + "A"},
      {"\xED\xA0\x80", R + R + R},               // surrogate
      {"\xC0\xAF", R + R},                       // overlong
      {"\xF4\x90\x80\x80", R + R + R + R},       // beyond U+10FFFF
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(bytes(in)), out) << in;
}

TEST(Utf8Lossy, CountsAndCutsByCodePoint) {
  // Ten bytes but six code points, so a prefix of 2 is three bytes long.
  const std::string text = "h\xC3\xA9llo\xF0\x9F\x98\x80";
  EXPECT_EQ(utf8_length(text), 6u);
  EXPECT_EQ(utf8_prefix(text, 2), "h\xC3\xA9");
  EXPECT_EQ(utf8_prefix(text, 6), text);
  EXPECT_EQ(utf8_prefix(text, 9), text);
}

}  // namespace
}  // namespace ostrelws
