// The loop-lag figures: the median and the 99th percentile of the last ten seconds of
// wake-ups, older ones forgotten.
#include <gtest/gtest.h>

#include "server/loop_lag.h"

namespace ostrelws {
namespace {

TEST(LoopLag, MedianAndP99OfTheLastTenSeconds) {
  LoopLag lag;
  EXPECT_EQ(lag.figures(0.0).samples, 0u);

  // A stall of 900 ms long ago, then 100 wake-ups: 98 on time (1 ms late), two late.
  lag.add(1.0, 900.0);
  for (int i = 0; i < 98; ++i) lag.add(20.0 + i * 0.1, 1.0);
  lag.add(29.9, 40.0);
  lag.add(30.0, 60.0);
  const LoopLagFigures figures = lag.figures(30.0);
  EXPECT_EQ(figures.samples, 100u);
  EXPECT_EQ(figures.median_ms, 1.0);
  EXPECT_EQ(figures.p99_ms, 40.0);

  // Ten seconds on, only the late ones near the end are in the window.
  EXPECT_EQ(lag.figures(39.85).samples, 2u);
  EXPECT_EQ(lag.figures(39.85).median_ms, 40.0);
  EXPECT_EQ(lag.figures(45.0).samples, 0u);
}

}  // namespace
}  // namespace ostrelws
