#pragma once
// One accepted TCP connection: HTTP/1.1 requests with keep-alive until the peer leaves,
// an error, the idle timeout or an upgrade to a WebSocket route.
#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/server_state.h"

namespace ostrelws::http {

boost::asio::awaitable<void> serve_connection(std::shared_ptr<ServerState> state,
                                              boost::asio::ip::tcp::socket socket);

}  // namespace ostrelws::http
