#include "viewer/view_channel.h"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/on_worker.h"
#include "http/websocket.h"
#include "base/debug_log.h"
#include "viewer/scene_clock.h"
#include "viewer/snapshot.h"
#include "viewer/snapshot_fallback.h"
#include "viewer/snapshot_host.h"
#include "viewer/snapshot_text.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

constexpr auto FRAME_INTERVAL = std::chrono::microseconds(16667);
constexpr auto SEEKING_INTERVAL = std::chrono::milliseconds(100);

// What the page's frame loop shares with its reader and its sends.
struct ViewPage {
  explicit ViewPage(const asio::any_io_executor& loop) : wake(loop) {}
  bool closed = false;
  bool sending = false;
  asio::steady_timer wake;  // cancelled when a send ends or the page closes
};

asio::awaitable<void> watch_close(std::shared_ptr<http::WebSocket> ws, std::shared_ptr<ViewPage> page) {
  for (;;) {
    const auto message = co_await ws->receive();
    if (message.kind == http::WebSocket::Message::Kind::Closed) break;
  }
  page->closed = true;
  page->wake.cancel();
}

// Runs beside the frame loop so a slow page costs dropped frames, never a queue.
asio::awaitable<void> send_frame(std::shared_ptr<http::WebSocket> ws, std::shared_ptr<ViewPage> page,
                                 std::shared_ptr<const std::string> text) {
  const bool sent = co_await ws->send_text(*text);
  if (!sent) page->closed = true;
  page->sending = false;
  page->wake.cancel();
}

// Reads the seeking flag only when the lock is free; a busy lock keeps the last answer.
bool advance_clock_and_check_seeking(AppState& app, bool was_seeking) {
  std::unique_lock lock(app.scene.lock, std::try_to_lock);
  if (!lock.owns_lock()) return was_seeking;
  if (app.scene.is_seeking) return true;
  app.scene.advance_to_time(clock_target(app.scene));
  return false;
}

asio::awaitable<void> view_loop(AppState& app, asio::thread_pool& workers, std::shared_ptr<http::WebSocket> ws,
                                const HostPort& origin) {
  const auto loop = co_await asio::this_coro::executor;
  auto page = std::make_shared<ViewPage>(loop);
  asio::co_spawn(loop, watch_close(ws, page), asio::detached);
  asio::steady_timer timer(loop);
  bool seeking = false;
  while (!page->closed) {
    seeking = advance_clock_and_check_seeking(app, seeking);
    // A frame the page is still taking in is dropped.
    if (!page->sending) {
      auto text = std::make_shared<std::string>(co_await on_worker(workers, [&app, &origin, seeking]() {
        if (seeking) return _snapshot_to_json_text(_seeking_snapshot(app));
        const Snapshot document = _scene_snapshot(app, origin.host, origin.port);
        return _snapshot_to_json_text(*document);
      }));
      page->sending = true;
      asio::co_spawn(loop, send_frame(ws, page, std::move(text)), asio::detached);
      // Past the limit the send keeps going, and the frames behind it are dropped.
      if (page->sending && !page->closed) {
        page->wake.expires_after(std::chrono::milliseconds(VIEW_FRAME_LIMIT_MS));
        co_await page->wake.async_wait(asio::as_tuple(asio::use_awaitable));
      }
    }
    timer.expires_after(seeking ? std::chrono::duration_cast<std::chrono::microseconds>(SEEKING_INTERVAL) : FRAME_INTERVAL);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

}  // namespace

void register_view_channel(http::Router& router, AppState& app, asio::thread_pool& workers) {
  router.add_websocket("/view", [&app, &workers](std::shared_ptr<http::WebSocket> ws,
                                                 http::Request& request) -> asio::awaitable<void> {
    const auto host = request.headers.find("host");
    const HostPort origin = _host_port_from_request(host == request.headers.end() ? "" : host->second);
    app.viewer.ws_view_clients.insert(ws);
    app.log(fmt::format("WEBVIEW: page connected from {}", ws->remote_address()));
    try {
      co_await view_loop(app, workers, ws, origin);
    } catch (const std::exception& e) {
      app.log(fmt::format("WEBVIEW DISCONNECT: {}", e.what()));
    }
    app.viewer.ws_view_clients.erase(ws);
  });
}

}  // namespace ostrelws
