#pragma once
// The simulator's phone link on a loopback port, its event loop on a thread of its own,
// and a scripted phone that connects to it.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "app/app_state.h"
#include "http/server.h"
#include "server/device_environment.h"
#include "server/phone_link.h"
#include "server/server_context.h"

namespace ostrelws::test {

inline constexpr const char* LIVE_TOKEN = "live";

struct LiveServer {
  AppState app;
  boost::asio::io_context loop{1};
  boost::asio::thread_pool workers{2};
  ServerContext ctx{app, workers, loop.get_executor(), LinkConfig{0, LIVE_TOKEN, false}};
  http::Router router;
  std::unique_ptr<http::Server> server;
  std::thread thread;

  // `more_routes` registers routes beside the phone link's before the server listens.
  explicit LiveServer(const std::function<void(http::Router&, ServerContext&)>& more_routes = {}) {
    // As the program's start does, so tests can set the devices' variables.
    read_device_environment(app.log, app.devices);
    register_phone_routes(router, ctx);
    if (more_routes) more_routes(router, ctx);
    server = std::make_unique<http::Server>(loop, workers, router);
    server->listen("127.0.0.1", 0);
    thread = std::thread([this] { loop.run(); });
  }
  ~LiveServer() {
    server->stop();
    thread.join();
    workers.join();
  }
};

using PhoneSocket = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

// A phone on /ws that has sent its access token; further writes are binary.
inline void connect_phone(PhoneSocket& ws, const LiveServer& sim) {
  boost::asio::ip::tcp::resolver resolver(ws.get_executor());
  boost::asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(sim.server->port())));
  ws.handshake("127.0.0.1", "/ws");
  ws.text(true);
  ws.write(boost::asio::buffer(std::string("AUTH ") + LIVE_TOKEN));
  ws.binary(true);
}

}  // namespace ostrelws::test
