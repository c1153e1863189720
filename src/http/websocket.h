#pragma once
// One accepted WebSocket connection as a handler sees it. Messages are read by an internal
// reader that hands over whole messages, so giving up on a wait never cuts a frame in half;
// writes (sends and the close) are serialised so each message goes out whole.
// Use it from the event loop only, with one receiver at a time.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

namespace ostrelws::http {

class WebSocket : public std::enable_shared_from_this<WebSocket> {
 public:
  struct Message {
    enum class Kind { Text, Binary, Closed };
    Kind kind;
    std::string data;
  };

  // Built by the server after the handshake; Impl is private to the server.
  struct Impl;
  explicit WebSocket(std::shared_ptr<Impl> impl);
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Closed when the peer closed or the connection broke, and on every call after that.
  boost::asio::awaitable<Message> receive();
  // nullopt when nothing arrived within the timeout; a message still arriving is kept.
  boost::asio::awaitable<std::optional<Message>> receive_for(std::chrono::milliseconds timeout);
  // false when the connection is closed or broken.
  boost::asio::awaitable<bool> send_binary(std::span<const uint8_t> data);
  boost::asio::awaitable<bool> send_text(std::string_view text);
  // Waits for the write in progress, sends the close frame and waits for the answer; after
  // the timeout the connection is dropped instead.
  boost::asio::awaitable<void> close(uint16_t code,
                                     std::chrono::milliseconds timeout = std::chrono::milliseconds(250));
  // Shuts the socket at once, without a close frame, as a lost radio link would.
  void drop();
  bool is_open() const;
  const std::string& remote_address() const;
  uint16_t close_code_received() const;  // what the peer sent, 0 if none

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace ostrelws::http
