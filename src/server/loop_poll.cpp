/*
 * Tests a condition on a 5 ms timer, first before any wait, until it holds or the deadline passes;
 * the caller is not told which, so it must test the condition again if that matters.
 */
#include "server/loop_poll.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace ostrelws {

namespace asio = boost::asio;

namespace {

constexpr auto POLL_EVERY = std::chrono::milliseconds(5);

}  // namespace

asio::awaitable<void> poll_until(std::function<bool()> done, std::chrono::milliseconds limit) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    timer.expires_after(POLL_EVERY);
    // An error of the wait comes back as a value, not an exception.
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

}  // namespace ostrelws
