#include "http/connection.h"

#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "http/dispatch.h"
#include "http/request_builder.h"
#include "http/request_gate.h"
#include "http/response_writer.h"
#include "http/websocket_session.h"

namespace ostrelws::http {

namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {

constexpr auto as_result = asio::experimental::as_tuple(asio::use_awaitable);
// How long a refused request's remaining bytes are read and thrown away before closing,
// so the peer gets the reply instead of a reset.
constexpr auto LINGER = std::chrono::seconds(1);

std::string peer_address(const asio::ip::tcp::socket& socket) {
  boost::system::error_code ec;
  auto endpoint = socket.remote_endpoint(ec);
  return ec ? std::string() : endpoint.address().to_string();
}

// The reply to a request that could not be read; nullopt when there is no one to tell.
std::optional<Response> read_failure(const boost::system::error_code& ec) {
  if (ec == beast::http::error::body_limit) {
    return Response::detail("Request body too large", 413);
  }
  if (ec == beast::http::error::header_limit) {
    return Response::detail("Request header too large", 431);
  }
  if (ec.category() == make_error_code(beast::http::error::end_of_stream).category() &&
      ec != beast::http::error::end_of_stream) {
    return Response::detail("Bad Request", 400);
  }
  return std::nullopt;
}

asio::awaitable<void> refuse_and_close(beast::tcp_stream& stream, const Response& response) {
  stream.expires_after(LINGER);
  if (co_await write_response(stream, response, 11, false)) {
    boost::system::error_code ec;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    stream.expires_after(LINGER);
    char discard[4096];
    for (;;) {
      auto [read_ec, size] = co_await stream.async_read_some(asio::buffer(discard), as_result);
      if (read_ec) {
        break;
      }
    }
  }
  stream.close();
}

// Writes the reply; false when the connection should end.
asio::awaitable<bool> reply(beast::tcp_stream& stream, const Response& response, const BeastRequest& message,
                            const Limits& limits) {
  stream.expires_after(limits.idle_timeout);
  bool written = co_await write_response(stream, response, message.version(), message.keep_alive());
  co_return written && message.keep_alive();
}

asio::awaitable<bool> answer(ServerState& state, beast::tcp_stream& stream, const BeastRequest& message,
                             Request& request, std::optional<std::string> set_cookie) {
  Response response = co_await respond(state.router, state.workers, request);
  if (set_cookie) response.headers.emplace_back("Set-Cookie", std::move(*set_cookie));
  co_return co_await reply(stream, response, message, state.limits);
}

}  // namespace

asio::awaitable<void> serve_connection(std::shared_ptr<ServerState> state, asio::ip::tcp::socket socket) {
  if (state->stopped) {
    co_return;
  }
  beast::tcp_stream stream(std::move(socket));
  auto entry = state->connections.add([&stream] { stream.close(); });
  const std::string remote = peer_address(stream.socket());
  const Limits& limits = state->limits;
  beast::flat_buffer buffer;
  for (;;) {
    beast::http::request_parser<beast::http::string_body> parser;
    parser.header_limit(static_cast<uint32_t>(limits.max_header));
    parser.body_limit(limits.max_body);
    stream.expires_after(limits.idle_timeout);
    auto [ec, size] = co_await beast::http::async_read(stream, buffer, parser, as_result);
    if (ec) {
      if (auto failure = read_failure(ec)) {
        co_await refuse_and_close(stream, *failure);
      }
      co_return;
    }
    BeastRequest& message = parser.get();
    std::optional<Request> request = build_request(message, remote);
    if (!request) {
      co_await refuse_and_close(stream, Response::detail("Bad Request", 400));
      co_return;
    }
    const bool upgrade = beast::websocket::is_upgrade(message);
    GateDecision admitted;
    if (RequestGate* gate = state->router.gate()) admitted = gate->check(*request, upgrade);
    if (admitted.refusal) {
      if (!co_await reply(stream, *admitted.refusal, message, limits)) {
        break;
      }
      continue;
    }
    if (upgrade) {
      RouteLookup lookup = state->router.find_websocket(request->path);
      if (lookup.route != nullptr) {
        request->params = std::move(lookup.params);
        co_await serve_websocket(*state, entry, stream, message, std::move(*request),
                                 std::get<WsHandler>(lookup.route->handler));
        co_return;
      }
      // An upgrade that no WebSocket route takes is answered like an unknown path.
      if (!co_await reply(stream, Response::detail("Not Found", 404), message, limits)) {
        break;
      }
      continue;
    }
    if (!co_await answer(*state, stream, message, *request, std::move(admitted.set_cookie))) {
      break;
    }
  }
  boost::system::error_code ec;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  stream.close();
}

}  // namespace ostrelws::http
