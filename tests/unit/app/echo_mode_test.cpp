/*
 * Checks how echo mode words are read and named, and how the two command line flags combine into
 * one mode.
 */
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "device_context/echo_mode.h"

namespace ostrelws {
namespace {

TEST(EchoMode, WordsInAnyCaseNameTheMode) {
  struct Case {
    std::string_view word;
    std::optional<EchoMode> mode;
    std::string_view name;
  };
  // Case is ignored but spaces are not trimmed: "GATE" gives gate, while "aec " with its trailing
  // space gives nullopt.
  const std::vector<Case> cases = {
      {"off", EchoMode::off, "off"}, {"GATE", EchoMode::gate, "gate"}, {"Aec", EchoMode::aec, "aec"},
      {"loud", std::nullopt, ""},    {"", std::nullopt, ""},           {"aec ", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto parsed = parse_echo_mode(c.word);
    EXPECT_EQ(parsed, c.mode);
    // A refused word has no mode to name. Names come back in lower case whatever the input's case.
    if (parsed) {
      EXPECT_EQ(echo_mode_name(*parsed), c.name);
    }
  }
}

TEST(EchoMode, AecWinsOverHalfDuplex) {
  // The first argument is the aec flag, the second half-duplex.
  EXPECT_EQ(resolve_echo_mode(false, false), EchoMode::off);
  EXPECT_EQ(resolve_echo_mode(false, true), EchoMode::gate);
  EXPECT_EQ(resolve_echo_mode(true, false), EchoMode::aec);
  EXPECT_EQ(resolve_echo_mode(true, true), EchoMode::aec);
}

}  // namespace
}  // namespace ostrelws
