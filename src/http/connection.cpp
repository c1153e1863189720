#include "http/connection.h"

#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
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
constexpr std::size_t READ_AHEAD = 4096;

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
  // The category test picks out Beast's HTTP errors, such as a malformed request line. Timeouts
  // and socket errors belong to other categories, and end_of_stream means the peer closed between
  // requests, so these get no reply.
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
    // Closing only the send side tells the peer that the reply is complete while its remaining
    // bytes can still be read.
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    // The deadline is set once for the whole drain, not per read, so a peer that keeps sending
    // cannot hold the connection past LINGER.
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
  // The deadline set for the read kept running while the handler worked; without a new one, a slow
  // handler's reply could time out as soon as its write starts.
  stream.expires_after(limits.idle_timeout);
  bool written = co_await write_response(stream, response, message.version(), message.keep_alive());
  co_return written && message.keep_alive();
}

// Returns when the peer closes the connection or it fails. What the peer sends meanwhile (a
// pipelined request) is kept in `buffer` for the next read; past `keep` bytes of it there
// is no telling a close from more requests, and the watch only ends with its cancellation.
asio::awaitable<void> watch_for_close(beast::tcp_stream& stream, beast::flat_buffer& buffer, std::size_t keep) {
  while (buffer.size() < keep) {
    auto [ec, size] = co_await stream.socket().async_read_some(buffer.prepare(READ_AHEAD), as_result);
    if (ec) co_return;
    buffer.commit(size);
  }
  asio::steady_timer never(stream.get_executor(), asio::steady_timer::time_point::max());
  co_await never.async_wait(as_result);
}

asio::awaitable<bool> answer(ServerState& state, beast::tcp_stream& stream, beast::flat_buffer& buffer,
                             const BeastRequest& message, Request& request, std::optional<std::string> set_cookie) {
  const ClientGone client_gone = [&stream, &buffer, keep = state.limits.max_header] {
    return watch_for_close(stream, buffer, keep);
  };
  Response response = co_await respond(state.router, state.workers, request, client_gone);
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
    if (!co_await answer(*state, stream, buffer, message, *request, std::move(admitted.set_cookie))) {
      break;
    }
  }
  boost::system::error_code ec;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  stream.close();
}

}  // namespace ostrelws::http
