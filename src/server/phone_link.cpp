/*
 * Turns phone WebSocket connections into numbered sessions, and sends to, closes or lists all
 * connected phones. The loops that await run over a copy of the client set, because other
 * coroutines may change the set while one is suspended. After removing sessions, the functions
 * here call publish_phone_peers() so that the published addresses follow the set.
 */
#include "server/phone_link.h"

#include <fmt/format.h>

#include "base/debug_log.h"
#include "server/link_drills.h"
#include "server/phone_session.h"

namespace ostrelws {

namespace asio = boost::asio;

void register_phone_routes(http::Router& router, ServerContext& ctx) {
  router.add_websocket("/ws", [&ctx](std::shared_ptr<http::WebSocket> ws, http::Request&) -> asio::awaitable<void> {
    if (phone_link_is_down(ctx)) {
      // As glasses that are not advertising yet: no session, no greeting, no close frame.
      ctx.app.log(
          fmt::format("LINK_DROP: phone connection from {} refused while the link is down", ws->remote_address()));
      ws->drop();
      co_return;
    }
    PhoneRegistry& phones = ctx.phones;
    const int64_t id = ++phones.phone_session_seq;
    // The newest connection becomes the active session, even if an older one is still open.
    phones.active_phone_session_id = id;
    {
      // The inner scope releases the mutex before run() is awaited; held across the await, it
      // would stay locked for the whole session.
      std::lock_guard lock(phones.ws_diag_mutex);
      phones.ws_diag = fresh_link_diagnostics(id);
    }
    // This pointer lives in the coroutine's frame and keeps the session alive until run() returns,
    // even once it has been erased from the client set.
    auto session = std::make_shared<PhoneSession>(ctx, std::move(ws), id);
    co_await session->run();
  });
}

asio::awaitable<int> broadcast_to_phones(ServerContext& ctx, Bytes data) {
  auto& clients_set = ctx.phones.ws_phone_clients;
  const auto clients = clients_set;
  ctx.app.log(
      fmt::format("broadcast_to_phones: Starting broadcast of {} bytes to {} clients", data.size(), clients.size()));
  int count = 0;
  std::vector<std::shared_ptr<PhoneSession>> failed;
  for (const auto& session : clients) {
    bool ok = false;
    try {
      // Sends go one after another, so a slow phone delays those behind it.
      ok = co_await session->_link_send(data);
    } catch (const std::exception& e) {
      ctx.app.log(fmt::format("broadcast_to_phones: Failed to send to client: {}", e.what()));
    }
    if (ok) {
      ++count;
      ctx.app.log("broadcast_to_phones: Successfully sent to client");
    } else {
      ctx.app.log("broadcast_to_phones: Failed to send to client: connection closed");
      failed.push_back(session);
    }
  }
  // Erases from the live set, not the copy; a session that left during the sends is simply not
  // found.
  for (const auto& session : failed) clients_set.erase(session);
  publish_phone_peers(ctx);
  ctx.app.log(fmt::format("broadcast_to_phones: Completed. Sent to {} clients, {} disconnected", count, failed.size()));
  co_return count;
}

asio::awaitable<void> _disconnect_all_phones(ServerContext& ctx) {
  const auto clients = ctx.phones.ws_phone_clients;
  for (const auto& session : clients) {
    try {
      co_await session->close(1000);
    } catch (const std::exception&) {
      // A link that is already gone needs no close; it leaves the set all the same.
    }
    ctx.phones.ws_phone_clients.erase(session);
    // Published after each removal, so the list is already right while the next close is awaited.
    publish_phone_peers(ctx);
  }
  ctx.app.scene.phone_connected = false;
}

void publish_phone_peers(ServerContext& ctx) {
  std::vector<std::string> peers;
  for (const auto& session : ctx.phones.ws_phone_clients) peers.push_back(session->peer_address());
  ctx.app.phone_peers.publish(std::move(peers));
}

}  // namespace ostrelws
