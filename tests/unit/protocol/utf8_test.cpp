/*
 * Checks UTF-8 decoding of well-formed and malformed text, and the helpers that count and cut by
 * code point. The case table tests the code points and the lossy copy together, with read_utf8
 * stepping through the same text to build the copy that is expected.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrelws {
namespace {

constexpr uint32_t R = REPLACEMENT_CHARACTER;

// Every reader of phone text sees the same code points: one U+FFFD per maximal invalid
// subpart, so a cut-off sequence is one replacement but a surrogate is three.
TEST(Utf8, ReadsCodePointsAndReplacesEachMaximalInvalidSubpart) {
  // Some literals are split, as in "\xFF" "b", because a hex escape takes in all the hex digits
  // that follow it.
  const struct {
    const char* what;
    std::string text;
    std::vector<uint32_t> code_points;
  } cases[] = {
      {"empty", "", {}},
      {"ASCII", "Az~", {'A', 'z', '~'}},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
      {"overlong", "\xC0\xAF", {R, R}},
      {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"stray byte", "a\xFF" "b", {'a', R, 'b'}},
      {"cut short at the end", "\xE2\x82", {R}},
      {"cut short by a letter", "\xE2\x82" "A", {R, 'A'}},
      {"lead then a letter", "\xC3" "A", {R, 'A'}},
      {"lone continuation", "\x80" "a", {R, 'a'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_code_points(c.text, 100), c.code_points) << c.what;
    // the lossy copy is the same code points written back
    std::string expected;
    // The loop moves on by the length read, so read_utf8 must report at least 1 for a bad byte
    // too.
    for (std::size_t at = 0; at < c.text.size();) {
      const Utf8Read r = read_utf8(c.text, at);
      expected += r.well_formed ? c.text.substr(at, r.length) : std::string("\xEF\xBF\xBD");
      at += r.length;
    }
    EXPECT_EQ(utf8_lossy(c.text), expected) << c.what;
    const Bytes bytes(c.text.begin(), c.text.end());
    EXPECT_EQ(utf8_lossy(ByteView(bytes)), expected) << c.what;
  }
  EXPECT_EQ(utf8_lossy(std::string_view("\xE2\x82" "A\xED\xA0\x80")), "\xEF\xBF\xBD" "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, StopsBeyondTheCount) {
  // The limit is inclusive and counts code points, not bytes. Four letters against a limit of 3
  // give no value at all, not a shortened list.
  EXPECT_EQ(utf8_code_points("abc", 3)->size(), 3u);
  EXPECT_FALSE(utf8_code_points("abcd", 3));
  EXPECT_FALSE(utf8_code_points("\xE2\x82\xAC\xE2\x82\xAC", 1));
}

TEST(Utf8, CountsAndCutsByCodePoint) {
  // Ten bytes but six code points: h, a two-byte letter, llo and a four-byte character. Cutting at
  // 2 therefore keeps 3 bytes.
  const std::string text = "h\xC3\xA9llo\xF0\x9F\x98\x80";
  EXPECT_EQ(utf8_length(text), 6u);
  EXPECT_EQ(utf8_prefix(text, 2), "h\xC3\xA9");
  EXPECT_EQ(utf8_prefix(text, 6), text);
  EXPECT_EQ(utf8_prefix(text, 9), text);
  EXPECT_EQ(utf8_prefix(text, 0), "");
}

}  // namespace
}  // namespace ostrelws
