// The speaker's queues: streamed frames lose the oldest when full, cached sounds wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/bounded_queue.h"
#include "audio/speaker_player.h"

namespace ostrelws {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueue, OneFrameTooManyLosesTheFirst) {
  BoundedQueue<int> queue(MAX_QUEUE_FRAMES);
  // The 201st push finds 200 frames waiting and drops frame 1, so popping runs from 2 to 201.
  for (int i = 1; i <= 201; ++i) queue.push_dropping_oldest(i);
  EXPECT_EQ(queue.size(), 200u);
  EXPECT_EQ(queue.try_pop(), 2);
  int last = 2;
  while (const auto next = queue.try_pop()) last = *next;
  EXPECT_EQ(last, 201);
}

TEST(BoundedQueue, TryPushRefusesWhenFull) {
  BoundedQueue<int> queue(2);
  EXPECT_TRUE(queue.try_push(1));
  EXPECT_TRUE(queue.try_push(2));
  EXPECT_FALSE(queue.try_push(3));
  EXPECT_EQ(queue.try_pop(), 1);
  EXPECT_EQ(queue.try_pop(), 2);
  EXPECT_EQ(queue.try_pop(), std::nullopt);
  // Nothing is pushed meanwhile, so the timed pop has to come back empty-handed.
  EXPECT_EQ(queue.pop_for(1ms), std::nullopt);
}

TEST(BoundedQueue, WaitingPushGetsInWhenRoomAppearsAndGivesUpWhenStopped) {
  BoundedQueue<int> queue(1);
  std::atomic<bool> stop{false};
  queue.try_push(1);
  // Frees the only slot after about 30 ms, while the push of 2 below is expected to be waiting for
  // it.
  std::thread consumer([&] {
    std::this_thread::sleep_for(30ms);
    queue.try_pop();
  });
  EXPECT_TRUE(queue.push_waiting(2, stop, 100ms));
  consumer.join();
  EXPECT_EQ(queue.try_pop(), 2);

  queue.try_push(3);
  std::thread stopper([&] {
    std::this_thread::sleep_for(30ms);
    stop = true;
  });
  // Nobody pops this time, so the slot stays taken by 3 until stop is set. The refused 4 must not
  // be stored: the pops after it find 3, then nothing.
  EXPECT_FALSE(queue.push_waiting(4, stop, 10ms));
  stopper.join();
  EXPECT_EQ(queue.try_pop(), 3);
  EXPECT_EQ(queue.try_pop(), std::nullopt);
}

}  // namespace
}  // namespace ostrelws
