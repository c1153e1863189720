#pragma once
// Awaits a result that other code hands to a callback, on whatever thread it runs: the
// coroutine is suspended meanwhile (its executor goes on with other work) and resumes on
// its own executor with the result. The executor counts the wait as work, so an event
// loop cannot run out of work and end while a result is on its way.
#include <memory>
#include <type_traits>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace ostrelws {

// `start(done)` hands `done` on; whoever holds it must call done(result) exactly once.
// As with on_worker, `start` may only hold references and trivially destructible values.
template <class Result, class Start>
boost::asio::awaitable<Result> on_callback(Start start) {
  static_assert(std::is_trivially_destructible_v<Start>, "capture by reference: see on_worker.h");
  return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(Result)>(
      [start](auto handler) mutable {
        using Handler = decltype(handler);
        using Work = decltype(boost::asio::make_work_guard(boost::asio::get_associated_executor(handler)));
        struct Waiting {
          Handler handler;
          Work work;
        };
        Work work = boost::asio::make_work_guard(boost::asio::get_associated_executor(handler));
        auto waiting = std::make_shared<Waiting>(Waiting{std::move(handler), std::move(work)});
        start([waiting](Result result) {
          boost::asio::post(waiting->work.get_executor(), [waiting, result = std::move(result)]() mutable {
            Handler resume = std::move(waiting->handler);
            waiting->work.reset();
            std::move(resume)(std::move(result));
          });
        });
      },
      boost::asio::use_awaitable);
}

}  // namespace ostrelws
