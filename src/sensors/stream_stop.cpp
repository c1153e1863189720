/*
 * Sets the flag before cancelling the timer, so a woken sleep returns false.
 */
#include "sensors/stream_stop.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/util.h"

namespace ostrelws {

void StreamStop::set() {
  set_ = true;
  timer_.cancel();
}

boost::asio::awaitable<bool> StreamStop::sleep(double seconds) {
  if (set_) co_return false;
  timer_.expires_after(steady_duration(seconds));
  // as_tuple returns a cancellation as a value instead of throwing.
  co_await timer_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  co_return !set_;
}

}  // namespace ostrelws
