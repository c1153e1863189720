#include "server/link_pacer.h"

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

TEST(LinkPacer, BurstThenLinkRate) {
  LinkPacer pacer(102400, 0.0);
  EXPECT_EQ(pacer.burst, 10240);
  // A 102400-byte camera frame in 25 chunks of 4103 bytes after an idle second.
  double t = 1.0;
  for (int i = 0; i < 25; ++i) t += pacer.reserve(4103, t);
  EXPECT_NEAR(t - 1.0, (25 * 4103 - 10240) / 102400.0, 1e-9);  // about 0.9 s
}

TEST(LinkPacer, RefillIsCappedAtTheBurst) {
  LinkPacer pacer(102400, 0.0);
  EXPECT_EQ(pacer.reserve(10240, 0.0), 0.0);
  EXPECT_GT(pacer.reserve(1, 0.0), 0.0);
  // A long pause refills no more than the burst.
  EXPECT_EQ(pacer.reserve(10240, 100.0), 0.0);
  EXPECT_NEAR(pacer.reserve(1024, 100.0), 0.01, 1e-9);
}

TEST(LinkPacer, OffAndSmallRates) {
  LinkPacer off(0, 0.0);
  EXPECT_EQ(off.reserve(1 << 20, 0.0), 0.0);
  LinkPacer slow(1000, 0.0);
  EXPECT_EQ(slow.burst, 4096);
}

}  // namespace
}  // namespace ostrelws
