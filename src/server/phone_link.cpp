#include "server/phone_link.h"

#include <fmt/format.h>

#include "protocol/debug_log.h"
#include "server/phone_session.h"
#include "server/ws_diag.h"

namespace ostrelws {

namespace asio = boost::asio;

void register_phone_routes(http::Router& router, ServerContext& ctx) {
  router.add_websocket("/ws", [&ctx](std::shared_ptr<http::WebSocket> ws, http::Request&) -> asio::awaitable<void> {
    AppState& app = ctx.app;
    const int64_t id = ++app.phone_session_seq;
    app.active_phone_session_id = id;
    {
      std::lock_guard lock(app.ws_diag_mutex);
      app.ws_diag = fresh_ws_diag(id);
    }
    auto session = std::make_shared<PhoneSession>(ctx, std::move(ws), id);
    co_await session->run();
  });
}

asio::awaitable<int> broadcast_to_phones(AppState& app, Bytes data) {
  const auto clients = app.ws_phone_clients;
  _dlog(fmt::format("broadcast_to_phones: Starting broadcast of {} bytes to {} clients", data.size(), clients.size()));
  int count = 0;
  std::vector<std::shared_ptr<PhoneSession>> failed;
  for (const auto& session : clients) {
    bool ok = false;
    try {
      ok = co_await session->_link_send(data);
    } catch (const std::exception& e) {
      _dlog(fmt::format("broadcast_to_phones: Failed to send to client: {}", e.what()));
    }
    if (ok) {
      ++count;
      _dlog("broadcast_to_phones: Successfully sent to client");
    } else {
      _dlog("broadcast_to_phones: Failed to send to client: connection closed");
      failed.push_back(session);
    }
  }
  for (const auto& session : failed) app.ws_phone_clients.erase(session);
  publish_phone_peers(app);
  _dlog(fmt::format("broadcast_to_phones: Completed. Sent to {} clients, {} disconnected", count, failed.size()));
  co_return count;
}

asio::awaitable<void> _disconnect_all_phones(AppState& app) {
  const auto clients = app.ws_phone_clients;
  for (const auto& session : clients) {
    try {
      co_await session->close(1000);
    } catch (const std::exception&) {
    }
    app.ws_phone_clients.erase(session);
    publish_phone_peers(app);
  }
  app.scene.phone_connected = false;
}

void publish_phone_peers(AppState& app) {
  std::vector<std::string> peers = phone_peer_addresses(app);
  std::lock_guard lock(app.phone_peers_mutex);
  app.phone_peers = std::move(peers);
}

std::vector<std::string> phone_peer_addresses(const AppState& app) {
  std::vector<std::string> peers;
  for (const auto& session : app.ws_phone_clients) peers.push_back(session->peer_address());
  return peers;
}

}  // namespace ostrelws
