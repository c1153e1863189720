/*
 * Checks how the send rate and the access token are read from environment variables, and how two
 * tokens are compared. Each test sets its variables through ScopedEnv before calling
 * read_link_config, which reads the environment anew on every call. A bad rate makes the whole
 * read throw, so the token tests first unset the rate.
 */
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/link_config.h"
#include "test_env.h"

namespace ostrelws {
namespace {

using test::ScopedEnv;

constexpr const char* RATE = "GLASSES_SIM_BLE_BYTES_PER_SEC";
constexpr const char* TOKEN = "GLASSES_SIM_AUTH_TOKEN";

TEST(LinkConfig, SendRateFromTheEnvironment) {
  // Unset and blank differ: without the variable the rate is 102400, while an empty or blank value
  // means 0, the same as "0".
  const std::vector<std::pair<std::optional<std::string>, double>> cases = {
      {std::nullopt, 102400.0}, {"", 0.0}, {"   ", 0.0}, {"0", 0.0}, {"25000", 25000.0}, {" 5000\n", 5000.0},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value.value_or("(unset)"));
    ScopedEnv env(RATE, value);
    EXPECT_EQ(read_link_config().ble_bytes_per_sec, expected);
  }
}

TEST(LinkConfig, SendRateThatIsNotAWholeNumberIsRefused) {
  // "12.5" and "1e5" are numbers but not plain whole ones, and the last value is too large. All
  // are refused with one message that quotes the text.
  for (const char* value : {"fast", "12.5", "-5", "1e5", "100 kB", "99999999999999999999999"}) {
    SCOPED_TRACE(value);
    ScopedEnv env(RATE, value);
    try {
      read_link_config();
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(
          std::string(e.what()),
          std::string("GLASSES_SIM_BLE_BYTES_PER_SEC must be a whole number of bytes per second, got '") + value + "'");
    }
  }
}

TEST(LinkConfig, ConfiguredTokenIsTakenAsIs) {
  ScopedEnv rate(RATE, std::nullopt);
  ScopedEnv env(TOKEN, " s3cret ");
  const LinkConfig config = read_link_config();
  // The blanks stay: unlike the rate, a token is not trimmed.
  EXPECT_EQ(config.auth_token, " s3cret ");
  EXPECT_FALSE(config.auth_token_generated);
}

TEST(LinkConfig, MissingTokenIsReplacedByAFreshRandomOne) {
  ScopedEnv rate(RATE, std::nullopt);
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv env(TOKEN, value);
    // Three reads under the same environment must give three different tokens, so a generated
    // token is not remembered between calls.
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
      const LinkConfig config = read_link_config();
      EXPECT_TRUE(config.auth_token_generated);
      // 128 bits at least, in base64: 22 characters or more.
      EXPECT_GE(config.auth_token.size(), 22u);
      // The URL-safe base64 alphabet, without the '=' padding.
      EXPECT_EQ(config.auth_token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                std::string::npos)
          << config.auth_token;
      seen.insert(config.auth_token);
    }
    EXPECT_EQ(seen.size(), 3u);
  }
}

TEST(TokensEqual, OnlyTheSameBytesMatch) {
  struct Case {
    const char* expected;
    const char* presented;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "xbc", false}, {"abc", "ab", false},  {"ab", "abc", false},
      {"", "", true},       {"", "a", false},      {"a", "", false},      {"abc", "ABC", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected) + " vs " + c.presented);
    EXPECT_EQ(tokens_equal(c.expected, c.presented), c.equal);
  }
  // The explicit lengths keep the bytes after the NUL. Built from plain C strings, both views
  // would end at "a" and compare equal.
  EXPECT_FALSE(tokens_equal(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

}  // namespace
}  // namespace ostrelws
