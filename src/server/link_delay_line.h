#pragma once
// Messages on their way over a modelled Bluetooth LE link: each waits here until the link
// model says it has arrived, then is handed on, in the order they came. A full line makes
// the sender wait, as a full radio buffer does, so memory stays bounded whatever the link's
// speed. Use it from the event loop only.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

namespace ostrelws {

class LinkDelayLine {
 public:
  // Hands one arrived message on; false ends the line (the receiver is gone).
  using Deliver = std::function<boost::asio::awaitable<bool>(std::string&)>;

  LinkDelayLine(const boost::asio::any_io_executor& loop, std::size_t max_bytes);

  // Waits while the line holds max_bytes or more; false once the line has ended.
  boost::asio::awaitable<bool> wait_for_room();
  // `arrival` is on the monotonic clock; one earlier than the message before it (a model
  // rebuilt after a profile change) is moved to that message's, as a line keeps its order.
  void put(std::string message, double arrival);
  // Hands each message on at its arrival until end(), or until deliver refuses one.
  boost::asio::awaitable<void> run(Deliver deliver);
  // The link is lost: what is still held never arrives. Returns how many messages that was.
  std::size_t discard();
  void end();

  std::size_t held_bytes() const { return held_bytes_; }
  // Nothing is left to hand on: everything held has been, or the line has ended.
  bool settled() const { return ended_ || held_.empty(); }

 private:
  struct Held {
    std::string message;
    double arrival;
  };

  std::deque<Held> held_;
  std::size_t held_bytes_ = 0;
  const std::size_t max_bytes_;
  bool ended_ = false;
  double last_arrival_ = 0.0;
  boost::asio::steady_timer due_;   // run() waits here; put() and end() cancel it
  boost::asio::steady_timer room_;  // senders wait here; taking a message out cancels it
};

}  // namespace ostrelws
