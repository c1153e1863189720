#pragma once
// The connection behind a WebSocket handle. A reader coroutine owns all reads and parks
// whole messages in a bounded inbox; receivers wait on a timer that the reader cancels,
// so a receiver that gives up never interrupts a read in progress.
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "http/async_lock.h"
#include "http/websocket.h"

namespace ostrelws::http {

struct WebSocket::Impl : std::enable_shared_from_this<WebSocket::Impl> {
  // Messages read ahead of the handler; beyond this the reader stops reading the socket.
  static constexpr size_t INBOX_CAPACITY = 64;

  Impl(boost::beast::tcp_stream stream, std::string remote_address, size_t max_message,
       std::chrono::seconds idle_timeout);

  boost::asio::awaitable<bool> accept(const boost::beast::http::request<boost::beast::http::string_body>& request);
  void start_reader();
  // nullopt once the deadline passes with nothing to hand over.
  boost::asio::awaitable<std::optional<Message>> next(std::chrono::steady_clock::time_point deadline);
  boost::asio::awaitable<bool> send(std::string_view data, bool binary);
  boost::asio::awaitable<void> close(uint16_t code, std::chrono::milliseconds timeout);
  // Shuts the socket at once; every pending operation ends and the reader finishes.
  void drop();

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
  std::string remote;
  // Set once a close was started or the connection ended; no more sends after it.
  bool closing = false;
  bool reader_done = false;
  bool dropped = false;
  uint16_t peer_close_code = 0;
  std::deque<Message> inbox;
  boost::asio::steady_timer arrived;    // a receiver waits here; the reader cancels it
  boost::asio::steady_timer has_space;  // the reader waits here while the inbox is full
  AsyncLock write_lock;

 private:
  boost::asio::awaitable<void> read_loop();
};

}  // namespace ostrelws::http
