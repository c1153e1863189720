#include "recording/replay_fast_mode.h"

#include <gtest/gtest.h>

#include "base/debug_log.h"

namespace ostrelws {
namespace {

TEST(ReplayFastMode, SilencesCommandLinesAndRestoresTheFirstValue) {
  auto& cmds = log_switches().LOG_CMDS;
  const bool before = cmds.load();
  for (const bool initial : {true, false}) {
    cmds = initial;
    enter_fast_mode();
    EXPECT_FALSE(cmds.load());
    enter_fast_mode();  // a second entry must not remember "off"
    leave_fast_mode();
    EXPECT_EQ(cmds.load(), initial);
    cmds = !initial;
    leave_fast_mode();  // nothing remembered: left alone
    EXPECT_EQ(cmds.load(), !initial);
  }
  cmds = before;
}

}  // namespace
}  // namespace ostrelws
