/*
 * Runs small real programs to check that output comes back only when a program starts, ends in
 * time and reports success.
 */
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_command.h"

namespace ostrelws {
namespace {

using namespace std::chrono_literals;

TEST(RunCommand, OutputOnlyForAProgramThatFinishesWell) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::chrono::milliseconds limit;
    std::optional<std::string> expected;
  };
  // The 200000 bytes exceed what a pipe usually holds, so the child would block forever if its
  // output were read only after it had ended.
  const std::vector<Case> cases = {
      {"arguments passed verbatim, no shell", {"printf", "%s|%s", "a b", "$HOME"}, 3000ms, "a b|$HOME"},
      {"output larger than a pipe buffer", {"head", "-c", "200000", "/dev/zero"}, 3000ms, std::string(200000, '\0')},
      {"failure status", {"false"}, 3000ms, std::nullopt},
      {"missing program", {"no-such-program-for-app-tests"}, 3000ms, std::nullopt},
      {"killed at the time limit", {"sleep", "30"}, 200ms, std::nullopt},
      {"no program at all", {}, 3000ms, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run_command(c.argv, c.limit), c.expected);
  }
}

// Without arguments cat copies its input until the end, so it finishes with empty output only if
// that input is already at its end.
TEST(RunCommand, StandardInputIsEmpty) { EXPECT_EQ(run_command({"cat"}), ""); }

}  // namespace
}  // namespace ostrelws
