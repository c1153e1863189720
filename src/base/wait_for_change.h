#pragma once
// A coroutine's sleep until a change count moves, so that a task with nothing to do costs
// nothing until the event that gives it work.
#include <chrono>
#include <cstdint>
#include <memory>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/change_count.h"

namespace ostrelws {

// Returns when `count` has moved past `seen` or after `limit`, whichever comes first.
inline boost::asio::awaitable<void> wait_for_change(
    ChangeCount& count, uint64_t seen,
    std::chrono::steady_clock::duration limit = std::chrono::steady_clock::duration::max()) {
  namespace asio = boost::asio;
  const auto executor = co_await asio::this_coro::executor;
  // Shared with the call the count makes from another thread, which may come after the wait.
  auto timer = std::make_shared<asio::steady_timer>(executor);
  if (limit == std::chrono::steady_clock::duration::max()) {
    timer->expires_at(asio::steady_timer::time_point::max());
  } else {
    timer->expires_after(limit);
  }
  const uint64_t ticket =
      count.call_after(seen, [timer, executor] { asio::post(executor, [timer] { timer->cancel(); }); });
  co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
  count.withdraw(ticket);
}

}  // namespace ostrelws
