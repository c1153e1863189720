#pragma once
// Runs blocking work on the worker pool and resumes the calling coroutine on its own
// executor with the result; an exception thrown by the work is rethrown to the caller.
// A non-void result type must be default-constructible.
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace ostrelws {

// g++ 12 destroys the copied work twice once the spawned coroutine ends, so the work may
// only hold references and trivially destructible values; callers keep their data in their
// own coroutine frame, which outlives the wait.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F>> on_worker(boost::asio::thread_pool& pool, F fn) {
  static_assert(std::is_trivially_destructible_v<F>, "capture by reference: see the note above");
  using Result = std::invoke_result_t<F>;
  return boost::asio::co_spawn(
      pool, [fn]() mutable -> boost::asio::awaitable<Result> { co_return fn(); }, boost::asio::use_awaitable);
}

}  // namespace ostrelws
