#include "sensors/stream_stop.h"

#include <chrono>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace ostrelws {

void StreamStop::set() {
  set_ = true;
  timer_.cancel();
}

boost::asio::awaitable<bool> StreamStop::sleep(double seconds) {
  if (set_) co_return false;
  timer_.expires_after(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
  co_await timer_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  co_return !set_;
}

}  // namespace ostrelws
