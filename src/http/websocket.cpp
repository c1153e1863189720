/*
 * Carries messages between a Beast WebSocket stream and a handler through the shared Impl. The
 * server calls accept() and then start_reader(); from there read_loop() fills the inbox and next()
 * empties it, each waking the other by cancelling a timer. Sends and the close take turns on
 * write_lock. The flags and the inbox have no lock, so everything must run on the stream's event
 * loop.
 */
#include "http/websocket.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include "http/websocket_impl.h"

namespace ostrelws::http {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

namespace {

// Errors come back as the first tuple element instead of being thrown, so a broken connection is
// an ordinary result here.
constexpr auto as_result = asio::experimental::as_tuple(asio::use_awaitable);
// Writes and the close run detached from the caller's cancellation: a frame cut off
// half-way would leave the stream unusable for everyone else.
auto uncancellable() { return asio::bind_cancellation_slot(asio::cancellation_slot(), as_result); }

}  // namespace

WebSocket::Impl::Impl(boost::beast::tcp_stream stream, std::string remote_address, size_t max_message,
                      std::chrono::seconds idle_timeout)
    : ws(std::move(stream)),
      remote(std::move(remote_address)),
      arrived(ws.get_executor()),
      has_space(ws.get_executor()),
      write_lock(ws.get_executor()) {
  // A longer message fails the read, which ends the reader and so the connection's use.
  ws.read_message_max(max_message);
  // Pings keep quiet but live peers connected; a peer that stops answering is dropped.
  websocket::stream_base::timeout timeout = websocket::stream_base::timeout::suggested(boost::beast::role_type::server);
  // Only the idle limit is replaced; the suggested handshake timeout stays.
  timeout.idle_timeout = idle_timeout;
  timeout.keep_alive_pings = true;
  ws.set_option(timeout);
  // A message goes out as one frame: cut into 4 KiB frames, a large document cost one
  // system call per frame.
  ws.auto_fragment(false);
}

asio::awaitable<bool> WebSocket::Impl::accept(
    const boost::beast::http::request<boost::beast::http::string_body>& request) {
  // The upgrade request was already read as HTTP, so it is passed in rather than read from the
  // socket again.
  auto [ec] = co_await ws.async_accept(request, as_result);
  co_return !ec;
}

void WebSocket::Impl::start_reader() {
  // The captured pointer keeps Impl alive until the loop ends. Call this once: the stream allows a
  // single read at a time.
  asio::co_spawn(ws.get_executor(), [self = shared_from_this()] { return self->read_loop(); }, asio::detached);
}

asio::awaitable<void> WebSocket::Impl::read_loop() {
  while (!dropped) {
    std::string data;
    auto buffer = asio::dynamic_buffer(data);
    auto [ec, size] = co_await ws.async_read(buffer, as_result);
    if (ec) {
      // Other errors mean that no close frame ended the connection, and the code stays 0.
      if (ec == websocket::error::closed) {
        peer_close_code = ws.reason().code;
      }
      break;
    }
    while (inbox.size() >= INBOX_CAPACITY && !dropped) {
      // This timer never expires by itself; next() or drop() wakes it by cancelling, and the loop
      // then tests the inbox again.
      has_space.expires_at(std::chrono::steady_clock::time_point::max());
      co_await has_space.async_wait(as_result);
    }
    inbox.push_back({ws.got_text() ? Message::Kind::Text : Message::Kind::Binary, std::move(data)});
    arrived.cancel();
  }
  // Set before the cancel, so that a woken receiver sees the end instead of waiting again.
  reader_done = true;
  closing = true;
  arrived.cancel();
}

asio::awaitable<std::optional<WebSocket::Message>> WebSocket::Impl::next(
    std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // The inbox is looked at before reader_done and the deadline: messages read before the end are
    // still delivered, and a zero timeout still takes a waiting one.
    if (!inbox.empty()) {
      Message message = std::move(inbox.front());
      inbox.pop_front();
      has_space.cancel();
      co_return message;
    }
    if (reader_done) {
      co_return Message{Message::Kind::Closed, {}};
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      co_return std::nullopt;
    }
    // Setting the expiry cancels a wait already pending on this timer, which is why two receivers
    // would disturb each other.
    arrived.expires_at(deadline);
    co_await arrived.async_wait(as_result);
  }
}

asio::awaitable<bool> WebSocket::Impl::send(std::string_view data, bool binary) {
  if (closing) {
    co_return false;
  }
  auto guard = co_await write_lock.acquire();
  // Checked again because a close or a failed write may have happened while this send waited for
  // the lock.
  if (closing) {
    co_return false;
  }
  // The text or binary mode belongs to the whole stream, so it is set under the lock, right before
  // its write.
  ws.binary(binary);
  auto [ec, size] = co_await ws.async_write(asio::buffer(data), uncancellable());
  if (ec) {
    closing = true;
  }
  co_return !ec;
}

asio::awaitable<void> WebSocket::Impl::close(uint16_t code, std::chrono::milliseconds timeout) {
  if (closing) {
    co_return;
  }
  // Set before waiting for the lock, so sends already queued give up when their turn comes. A
  // second close() returns at once, without waiting for the first.
  closing = true;
  // The deadline covers waiting for a slow write as well as the close handshake.
  asio::steady_timer deadline(ws.get_executor(), timeout);
  // With 250 ms, a write that holds the lock for 200 ms leaves 50 ms for the handshake. Cancelling
  // the timer gives an error code, so only a real expiry drops.
  deadline.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (!ec) {
      self->drop();
    }
  });
  {
    auto guard = co_await write_lock.acquire();
    co_await ws.async_close(websocket::close_reason(code), uncancellable());
  }
  deadline.cancel();
}

void WebSocket::Impl::drop() {
  dropped = true;
  closing = true;
  // Closing the socket ends pending reads and writes; the cancels below wake the coroutines that
  // wait on timers instead.
  boost::beast::get_lowest_layer(ws).close();
  has_space.cancel();
  arrived.cancel();
}

WebSocket::WebSocket(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Does not close the connection: a running reader holds its own reference to Impl.
WebSocket::~WebSocket() = default;

asio::awaitable<WebSocket::Message> WebSocket::receive() {
  // The dereference holds because this deadline never passes, so next() cannot return nullopt.
  co_return *co_await impl_->next(std::chrono::steady_clock::time_point::max());
}

asio::awaitable<std::optional<WebSocket::Message>> WebSocket::receive_for(std::chrono::milliseconds timeout) {
  // The timeout counts from this call, not from when the result is awaited.
  return impl_->next(std::chrono::steady_clock::now() + timeout);
}

asio::awaitable<bool> WebSocket::send_binary(std::span<const uint8_t> data) {
  // The bytes are not copied; they must stay valid until the send completes.
  return impl_->send(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), true);
}

asio::awaitable<bool> WebSocket::send_text(std::string_view text) { return impl_->send(text, false); }

asio::awaitable<void> WebSocket::close(uint16_t code, std::chrono::milliseconds timeout) {
  return impl_->close(code, timeout);
}

void WebSocket::drop() { impl_->drop(); }

// Turns false as soon as a close starts, though received messages may still be waiting in the
// inbox.
bool WebSocket::is_open() const { return !impl_->closing; }

const std::string& WebSocket::remote_address() const { return impl_->remote; }

uint16_t WebSocket::close_code_received() const { return impl_->peer_close_code; }

}  // namespace ostrelws::http
