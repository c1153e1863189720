/*
 * Queues messages until their arrival times and hands them on one by one. A sender awaits
 * wait_for_room(), then calls put(), which wakes run(); run() takes a message out when its time
 * has come and wakes the senders. The two timers double as wake-up signals: cancelling one means
 * "look at the state again", so each waiter rechecks its condition in a loop.
 */
#include "server/link_delay_line.h"

#include <algorithm>
#include <exception>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/util.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

// as_tuple returns a cancellation as an error code instead of throwing it, so cancel() is an
// ordinary wake-up here.
asio::awaitable<void> wait(asio::steady_timer& timer) {
  co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
}

}  // namespace

LinkDelayLine::LinkDelayLine(const asio::any_io_executor& loop, std::size_t max_bytes)
    : max_bytes_(max_bytes), due_(loop), room_(loop) {
  // Set once: setting an expiry would cancel the waits of other senders, which would then
  // wake each other without end.
  room_.expires_at(asio::steady_timer::time_point::max());
}

// The next message's size does not count: with a limit of 1000 and 999 bytes held, a sender may
// still put 500.
asio::awaitable<bool> LinkDelayLine::wait_for_room() {
  while (!ended_ && held_bytes_ >= max_bytes_) co_await wait(room_);
  co_return !ended_;
}

void LinkDelayLine::put(std::string message, double arrival) {
  last_arrival_ = std::max(last_arrival_, arrival);
  held_bytes_ += message.size();
  held_.push_back({std::move(message), last_arrival_});
  due_.cancel();
}

asio::awaitable<void> LinkDelayLine::run(Deliver deliver) {
  while (!ended_) {
    if (held_.empty()) {
      due_.expires_at(asio::steady_timer::time_point::max());
      co_await wait(due_);
      continue;
    }
    const double wait_s = held_.front().arrival - monotonic_s();
    if (wait_s > 0) {
      due_.expires_after(steady_duration(wait_s));
      co_await wait(due_);
      continue;
    }
    std::string message = std::move(held_.front().message);
    // Taken out before the await below, because put() and discard() may change the deque while
    // deliver is suspended.
    held_.pop_front();
    held_bytes_ -= message.size();
    room_.cancel();
    bool delivered = false;
    try {
      delivered = co_await deliver(message);
    } catch (const std::exception&) {
      delivered = false;
    }
    if (!delivered) end();
  }
}

std::size_t LinkDelayLine::discard() {
  const std::size_t count = held_.size();
  held_.clear();
  held_bytes_ = 0;
  room_.cancel();
  return count;
}

void LinkDelayLine::end() {
  ended_ = true;
  due_.cancel();
  room_.cancel();
}

}  // namespace ostrelws
