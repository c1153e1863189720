#include "recording/replay_fast_mode.h"

#include <gtest/gtest.h>

#include "base/debug_log.h"

namespace ostrelws {
namespace {

TEST(ReplayFastMode, SilencesCommandLinesAndRestoresTheFirstValue) {
  LogSwitches switches;
  ReplayFastMode fast_mode(switches);
  auto& cmds = switches.LOG_CMDS;
  for (const bool initial : {true, false}) {
    cmds = initial;
    fast_mode.enter();
    EXPECT_FALSE(cmds.load());
    fast_mode.enter();  // a second entry must not remember "off"
    fast_mode.leave();
    EXPECT_EQ(cmds.load(), initial);
    cmds = !initial;
    fast_mode.leave();  // nothing remembered: left alone
    EXPECT_EQ(cmds.load(), !initial);
  }
}

}  // namespace
}  // namespace ostrelws
