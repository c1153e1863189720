/*
 * Checks the parser that turns text such as "0x20-0x7E,65" into code ranges, and the counting of
 * the codes they cover. Results are flattened into pairs of ints so that accepted and refused
 * texts can share one table.
 */
#include "tools/code_ranges.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrelws {
namespace {

using Ranges = std::vector<std::pair<int, int>>;

// Keeps a refusal (nullopt) distinct from a list of ranges, so a refused text cannot pass for an
// empty list.
std::optional<Ranges> parsed(const std::string& text) {
  const auto ranges = parse_code_ranges(text);
  if (!ranges) return std::nullopt;
  Ranges out;
  for (const CodeRange& range : *ranges) out.emplace_back(range.first, range.last);
  return out;
}

TEST(CodeRanges, ParsesListsAndRefusesWhatAHeaderCannotHold) {
  const struct {
    std::string text;
    std::optional<Ranges> expected;
  } cases[] = {
      {"0x20-0x7E,0xA0-0xFF", Ranges{{0x20, 0x7E}, {0xA0, 0xFF}}},
      {"65-90", Ranges{{65, 90}}},
      {"0X41", Ranges{{0x41, 0x41}}},
      {"0x0-0xFFFF", Ranges{{0, 0xFFFF}}},
      {"0x7E-0x20", std::nullopt},
      {"0x20-0x10000", std::nullopt},
      {"0x20-", std::nullopt},
      {"0x20,,0x30", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"0xG1", std::nullopt},
      {"-5", std::nullopt},
      {"0x20-0x7E junk", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;
}

TEST(CodeRanges, RefusesMoreRangesThanTheCountByteHolds) {
  // 255 single codes are the most that one count byte can express; the 256th entry makes the whole
  // text invalid.
  std::string text = "1";
  for (int i = 2; i <= 255; ++i) text += "," + std::to_string(i);
  EXPECT_TRUE(parse_code_ranges(text));
  EXPECT_FALSE(parse_code_ranges(text + ",256"));
}

TEST(CodeRanges, CountsEveryCodeOfEveryRange) {
  // Both ends are included: 0x20-0x7E holds 95 codes and 0xA0-0xFF holds 96. The full range below
  // gives 65536, one more than 16 bits can hold.
  EXPECT_EQ(code_count(DEFAULT_CODE_RANGES), 95u + 96u);
  EXPECT_EQ(code_count({{0, 0xFFFF}}), 65536u);
}

}  // namespace
}  // namespace ostrelws
