// Every vector of the reference encoder, byte for byte.
#include <gtest/gtest.h>

#include "fixture_cases.h"

namespace ostrelws::gfwx::testing {
namespace {

// The index of the first differing byte makes a mismatch readable (header, metadata, or
// which level's block sizes and data).
size_t first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

TEST(GfwxKnownAnswers, EveryManifestCaseMatchesTheReferenceBytes) {
  const std::vector<FixtureCase> cases = load_fixture_cases();
  ASSERT_FALSE(cases.empty());
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleView picture{c.samples.data(), c.width, c.height, c.width, 0};
    const std::vector<uint8_t> stream = encode(picture, c.params, c.metadata);
    EXPECT_EQ(stream.size(), c.expected.size());
    EXPECT_TRUE(stream == c.expected)
        << "first differing byte at " << first_difference(stream, c.expected);
  }
}

}  // namespace
}  // namespace ostrelws::gfwx::testing
