#pragma once
// The stop event of one device stream task: set by whoever ends the stream, it also
// wakes the task from its sleep. Shared between the stream's owner and its task, so a
// replaced task can finish on its own after the owner started the next one.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

namespace ostrelws {

class StreamStop {
 public:
  explicit StreamStop(boost::asio::any_io_executor loop) : timer_(std::move(loop)) {}

  void set();
  bool is_set() const { return set_; }
  // Ends the current sleep early without stopping: something the task waits for happened.
  void wake() { timer_.cancel(); }
  // The task marks its end, so the owner can tell a running stream from a dead one.
  void mark_finished() { finished_ = true; }
  bool running() const { return !set_ && !finished_; }

  // Sleeps `seconds`; false when the stop event was set meanwhile.
  boost::asio::awaitable<bool> sleep(double seconds);

 private:
  boost::asio::steady_timer timer_;
  bool set_ = false;
  bool finished_ = false;
};

}  // namespace ostrelws
