// The delay line on a real event loop: messages leave in order and never before their
// arrival, a full line holds its sender back, and a lost link loses what was held.
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "base/util.h"
#include "server/link_delay_line.h"

namespace ostrelws {
namespace {

namespace asio = boost::asio;

// The time comes from monotonic_s(), the clock the tests also use for arrival times, so the two
// can be compared directly.
struct Delivered {
  std::string message;
  double at;
};

struct Fixture {
  asio::io_context loop;
  // The line takes the loop's executor, so loop has to be declared first: members are built in
  // declaration order. The 8 is the line's capacity in bytes, which the tests below fill exactly.
  LinkDelayLine line{loop.get_executor(), 8};
  std::vector<Delivered> delivered;

  // Only queues the line's coroutine; nothing is delivered until the test calls loop.run(). The
  // callback keeps a pointer to this fixture, which therefore has to stay in place until the loop
  // is done.
  void start() {
    asio::co_spawn(
        loop,
        line.run([this](std::string& message) -> asio::awaitable<bool> {
          delivered.push_back({message, monotonic_s()});
          co_return true;
        }),
        asio::detached);
  }
};

asio::awaitable<void> pause_ms(int ms) {
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(ms));
  co_await timer.async_wait(asio::use_awaitable);
}

TEST(LinkDelayLine, HandsMessagesOnInOrderAndNeverBeforeTheirArrival) {
  Fixture f;
  f.start();
  const double t0 = monotonic_s();
  const std::vector<std::pair<std::string, double>> sent{{"a", t0 + 0.030}, {"b", t0 + 0.030}, {"c", t0 + 0.060}};
  asio::co_spawn(
      f.loop,
      [&]() -> asio::awaitable<void> {
        for (const auto& [message, arrival] : sent) f.line.put(message, arrival);
        // The last arrival is at 60 ms, so ending at 100 ms leaves time for all three to go out.
        co_await pause_ms(100);
        f.line.end();
      },
      asio::detached);
  f.loop.run();
  // An ASSERT, since the loop below indexes delivered and would read past its end if a message
  // were missing.
  ASSERT_EQ(f.delivered.size(), 3u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(f.delivered[i].message, sent[i].first);
    EXPECT_GE(f.delivered[i].at, sent[i].second) << sent[i].first << " left early";
  }
}

TEST(LinkDelayLine, AFullLineHoldsTheSenderUntilAMessageLeaves) {
  Fixture f;
  f.start();
  double sender_resumed = 0;
  const double t0 = monotonic_s();
  asio::co_spawn(
      f.loop,
      [&]() -> asio::awaitable<void> {
        f.line.put("12345678", t0 + 0.040);  // the line's 8 bytes
        // The 8 bytes just put fill the line, so this suspends until they leave at 40 ms. EXPECT
        // is needed here: an ASSERT contains a plain return, which a coroutine may not have.
        EXPECT_TRUE(co_await f.line.wait_for_room());
        sender_resumed = monotonic_s();
        f.line.put("x", monotonic_s());
        co_await pause_ms(20);
        f.line.end();
      },
      asio::detached);
  f.loop.run();
  EXPECT_GE(sender_resumed, t0 + 0.040);
  ASSERT_EQ(f.delivered.size(), 2u);
  EXPECT_EQ(f.delivered[1].message, "x");
}

TEST(LinkDelayLine, ALostLinkLosesWhatIsHeldAndAnEndedLineTakesNoSender) {
  Fixture f;
  f.start();
  // Starts true so that the final check can pass only if wait_for_room() really answered false.
  bool room_after_end = true;
  asio::co_spawn(
      f.loop,
      [&]() -> asio::awaitable<void> {
        f.line.put("lost", monotonic_s() + 0.050);
        f.line.put("too", monotonic_s() + 0.050);
        // Nothing is awaited since the two puts, so the line's coroutine had no chance to run in
        // between and both are still held. The result counts messages, 2, and not their 7 bytes.
        EXPECT_EQ(f.line.discard(), 2u);
        EXPECT_EQ(f.line.held_bytes(), 0u);
        f.line.put("kept", monotonic_s());
        // Runs past the 50 ms arrivals, so a discarded message that was still scheduled would show
        // up in delivered.
        co_await pause_ms(80);
        f.line.end();
        room_after_end = co_await f.line.wait_for_room();
      },
      asio::detached);
  f.loop.run();
  ASSERT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.delivered[0].message, "kept");
  EXPECT_FALSE(room_after_end);
}

}  // namespace
}  // namespace ostrelws

namespace ostrelws {
namespace {

TEST(LinkDelayLine, SendersWaitingTogetherSleepUntilThereIsRoom) {
  Fixture f;
  f.start();
  int resumed = 0;
  const double t0 = monotonic_s();
  // Put before the loop runs, so the line is already full when either sender first asks for room.
  f.line.put("12345678", t0 + 0.040);
  for (int sender = 0; sender < 2; ++sender) {
    asio::co_spawn(
        f.loop,
        [&]() -> asio::awaitable<void> {
          if (co_await f.line.wait_for_room()) ++resumed;
        },
        asio::detached);
  }
  asio::co_spawn(
      f.loop,
      [&]() -> asio::awaitable<void> {
        co_await pause_ms(60);
        f.line.end();
      },
      asio::detached);
  // Waiters that woke each other would run thousands of handlers in these 60 ms.
  const std::size_t handlers = f.loop.run();
  EXPECT_EQ(resumed, 2);
  // run() returns how many handlers it executed.
  EXPECT_LT(handlers, 50u);
}

}  // namespace
}  // namespace ostrelws
