#pragma once
// The life of a WebSocket route's connection: handshake, handler, and the close and
// release of everything once the handler returns. The stream is taken over at once.
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "http/request_builder.h"
#include "http/router.h"
#include "http/server_state.h"

namespace ostrelws::http {

boost::asio::awaitable<void> serve_websocket(const ServerState& state, ConnectionSet::Entry& entry,
                                             boost::beast::tcp_stream& stream, const BeastRequest& upgrade,
                                             Request request, const WsHandler& handler);

}  // namespace ostrelws::http
