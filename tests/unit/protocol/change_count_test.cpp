// The change count: a waiter is told of the first move after
// what it saw, at once when it is already behind, never after it withdrew.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/change_count.h"

namespace ostrelws {
namespace {

TEST(ChangeCount, TellsOnceAtTheFirstMoveAfterWhatTheWaiterSaw) {
  ChangeCount count;
  int told = 0;
  count.call_after(count.now(), [&] { ++told; });
  EXPECT_EQ(told, 0);
  count.move();
  count.move();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(count.now(), 2u);

  // Behind already: told at once.
  count.call_after(1, [&] { ++told; });
  EXPECT_EQ(told, 2);

  const uint64_t ticket = count.call_after(count.now(), [&] { ++told; });
  count.withdraw(ticket);
  count.move();
  EXPECT_EQ(told, 2);
}

// Waiters and movers on many threads: no waiter is left waiting after a move it raced.
TEST(ChangeCount, NoWaiterMissesAMoveThatRacesIt) {
  ChangeCount count;
  std::atomic<int> told{0};
  constexpr int ROUNDS = 2000;
  std::thread mover([&] {
    for (int i = 0; i < ROUNDS; ++i) count.move();
  });
  int asked = 0;
  for (uint64_t seen = count.now(); seen < ROUNDS; seen = count.now()) {
    count.call_after(seen, [&] { ++told; });
    ++asked;
  }
  mover.join();
  count.move();  // tells whoever still waits on the last value
  EXPECT_EQ(told.load(), asked);
}

}  // namespace
}  // namespace ostrelws
