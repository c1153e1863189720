/*
 * Accepts TCP connections and serves each one in its own coroutine on the event loop. listen()
 * prepares the acceptor and starts the accept loop, which shares ServerState with the connections.
 * stop() moves to the loop, closes the acceptor and then runs the closer of every registered
 * connection.
 */
#include "http/server.h"

#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/connection.h"
#include "http/server_state.h"

namespace ostrelws::http {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

asio::awaitable<void> accept_loop(std::shared_ptr<ServerState> state) {
  while (!state->stopped) {
    auto [ec, socket] = co_await state->acceptor.async_accept(asio::experimental::as_tuple(asio::use_awaitable));
    // Closing the acceptor ends the loop even if an accept completed just before: that socket is
    // closed unserved. After other errors the loop accepts again.
    if (ec == asio::error::operation_aborted || !state->acceptor.is_open()) {
      co_return;
    }
    if (!ec) {
      asio::co_spawn(state->loop, serve_connection(state, std::move(socket)), asio::detached);
    }
  }
}

// A literal IP address skips the lookup. A name is resolved synchronously, and its first result is
// used.
tcp::endpoint resolve(asio::io_context& loop, const std::string& host, uint16_t port) {
  boost::system::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (!ec) {
    return {address, port};
  }
  tcp::resolver resolver(loop);
  auto results = resolver.resolve(host, std::to_string(port), ec);
  if (ec || results.empty()) {
    throw std::system_error(ec ? std::error_code(ec) : std::make_error_code(std::errc::address_not_available),
                            "cannot resolve listen address " + host);
  }
  return results.begin()->endpoint();
}

}  // namespace

ConnectionSet::Entry ConnectionSet::add(std::function<void()> closer) {
  uint64_t id = next_id_++;
  closers_[id] = std::move(closer);
  return Entry(*this, id);
}

void ConnectionSet::close_all() {
  // A closer may end its connection at once, which erases its entry; work on a copy.
  auto closers = closers_;
  // A closer still runs from the copy after its entry was erased, so it must tolerate a connection
  // that has already ended.
  for (auto& [id, closer] : closers) {
    closer();
  }
}

void ServerState::stop() {
  stopped = true;
  boost::system::error_code ec;
  acceptor.close(ec);
  connections.close_all();
}

Server::Server(asio::io_context& loop, asio::thread_pool& workers, const Router& router, Limits limits)
    : state_(std::make_shared<ServerState>(loop, workers, router, limits)) {}

Server::~Server() { stop(); }

void Server::listen(const std::string& host, uint16_t port) {
  tcp::endpoint endpoint = resolve(state_->loop, host, port);
  const std::string where = host + ":" + std::to_string(port);
  boost::system::error_code ec;
  tcp::acceptor& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  }
  if (!ec) {
    acceptor.bind(endpoint, ec);
  }
  if (!ec) {
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
  }
  if (ec) {
    // A separate code keeps the original failure in ec for the exception.
    boost::system::error_code ignored;
    acceptor.close(ignored);
    throw std::system_error(ec, "cannot listen on " + where);
  }
  asio::co_spawn(state_->loop, accept_loop(state_), asio::detached);
}

uint16_t Server::port() const {
  // With no open acceptor the endpoint stays default and the port is 0. After listening on port 0
  // this gives the port the system chose.
  boost::system::error_code ec;
  return state_->acceptor.local_endpoint(ec).port();
}

void Server::stop() {
  // The lambda holds the state because, called from outside the loop, it is queued and may run
  // after the Server is gone.
  asio::dispatch(state_->loop, [state = state_] { state->stop(); });
}

}  // namespace ostrelws::http
