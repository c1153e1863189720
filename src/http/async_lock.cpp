/*
 * Acquiring sends a token into a bounded channel and suspends while it is full; destroying the
 * guard takes a token out, which lets a waiting send finish.
 */
#include "http/async_lock.h"

#include <boost/asio/use_awaitable.hpp>

namespace ostrelws::http {

AsyncLock::AsyncLock(const boost::asio::any_io_executor& executor, std::size_t holders)
    : tokens_(executor, holders) {}

AsyncLock::Guard::~Guard() {
  // A moved-from guard holds null, so one acquire gives back one token.
  if (lock_ != nullptr) {
    lock_->tokens_.try_receive([](boost::system::error_code) {});
  }
}

boost::asio::awaitable<AsyncLock::Guard> AsyncLock::acquire() {
  co_await tokens_.async_send(boost::system::error_code{}, boost::asio::use_awaitable);
  co_return Guard(this);
}

}  // namespace ostrelws::http
