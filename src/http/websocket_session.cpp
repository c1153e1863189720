/*
 * Carries an upgraded connection from handshake through handler to close. The Impl takes over the
 * stream, and its reader starts only after a successful handshake.
 */
#include "http/websocket_session.h"

#include <boost/beast/websocket/rfc6455.hpp>

#include "http/websocket_impl.h"

namespace ostrelws::http {

boost::asio::awaitable<void> serve_websocket(const ServerState& state, ConnectionSet::Entry& entry,
                                             boost::beast::tcp_stream& stream, const BeastRequest& upgrade,
                                             Request request, const WsHandler& handler) {
  stream.expires_never();
  auto impl = std::make_shared<WebSocket::Impl>(std::move(stream), request.remote_address,
                                                state.limits.max_ws_message, state.limits.idle_timeout);
  // Set before the handshake so a server stop can interrupt it too. The weak pointer keeps the set
  // from prolonging the connection's life.
  entry.set_closer([weak = std::weak_ptr(impl)] {
    if (auto impl = weak.lock()) {
      impl->drop();
    }
  });
  if (!co_await impl->accept(upgrade)) {
    impl->drop();
    co_return;
  }
  impl->start_reader();
  auto socket = std::make_shared<WebSocket>(impl);
  uint16_t close_code = boost::beast::websocket::close_code::normal;
  try {
    co_await handler(socket, request);
  } catch (...) {
    close_code = boost::beast::websocket::close_code::internal_error;
  }
  co_await impl->close(close_code, std::chrono::milliseconds(250));
  // close() returns at once if closing was already set, so this still shuts the socket and ends
  // the reader, which holds the Impl.
  impl->drop();
}

}  // namespace ostrelws::http
