/*
 * Registers the page's websocket and keeps each connection in the client set while the publisher
 * serves it.
 */
#include "viewer/view_channel.h"

#include <exception>
#include <memory>

#include <fmt/format.h>

#include "base/debug_log.h"
#include "http/websocket.h"
#include "viewer/snapshot_host.h"
#include "viewer/view_publisher.h"

namespace ostrelws {

namespace asio = boost::asio;

void register_view_channel(http::Router& router, AppState& app, asio::thread_pool& workers) {
  // One publisher serves all connections; the handler's captured pointer keeps it alive after this
  // function returns.
  auto publisher = std::make_shared<ViewPublisher>(app, workers);
  router.add_websocket("/view", [&app, publisher](std::shared_ptr<http::WebSocket> ws,
                                                  http::Request& request) -> asio::awaitable<void> {
    const auto host = request.headers.find("host");
    HostPort origin = _host_port_from_request(host == request.headers.end() ? "" : host->second);
    app.viewer.ws_view_clients.insert(ws);
    app.arrivals.move();
    app.log(fmt::format("WEBVIEW: page connected from {}", ws->remote_address()));
    try {
      co_await publisher->serve(ws, std::move(origin));
    } catch (const std::exception& e) {
      // The exception ends here so that control still reaches the erase below and the closed
      // socket does not stay in the set.
      app.log(fmt::format("WEBVIEW DISCONNECT: {}", e.what()));
    }
    app.viewer.ws_view_clients.erase(ws);
  });
}

}  // namespace ostrelws
