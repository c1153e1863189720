/*
 * Runs one build loop for the open pages and hands its texts over through numbered map entries.
 * `serve` registers a page, starts `run` if none is going, and sleeps on the page's timer between
 * sends. `run` compares view keys frame by frame; `publish` builds on a worker, stores the edition
 * and cancels the timers of the pages with that origin. Pages, editions and the running flag have
 * no lock, so the coroutines touching them must not run in parallel.
 */
#include "viewer/view_publisher.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <set>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/debug_log.h"
#include "base/on_worker.h"
#include "base/util.h"
#include "viewer/snapshot.h"
#include "viewer/snapshot_fallback.h"
#include "viewer/snapshot_text.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

constexpr auto FRAME_INTERVAL = std::chrono::microseconds(16667);
constexpr double SEEKING_INTERVAL_S = 0.1;

std::string key_of(const HostPort& origin) { return fmt::format("{}:{}", origin.host, origin.port); }

// Incoming messages are dropped; reading on is how the close is noticed.
asio::awaitable<void> watch_close(std::shared_ptr<http::WebSocket> ws, std::function<void()> closed) {
  for (;;) {
    const auto message = co_await ws->receive();
    if (message.kind == http::WebSocket::Message::Kind::Closed) break;
  }
  closed();
}

// What the last build left to do although nothing changed: a display that emptied is held
// back for a few builds, and a build within the panel interval reuses the last panels.
struct FollowUp {
  bool held_back = false;
  double panels_due = 0.0;  // monotonic seconds; 0: none

  bool due(double now) const { return held_back || (panels_due > 0.0 && now >= panels_due); }
};

// A panel stamp older than the start of the build means the old panels were reused, so they fall
// due PANEL_REFRESH_S after that stamp. A stamp at or after `built_at` leaves `panels_due` at 0.
FollowUp follow_up_after(AppState& app, double built_at) {
  std::lock_guard guard(app.snapshot.mutex);
  FollowUp next;
  next.held_back = app.snapshot._empty_snapshot_count > 0;
  if (app.snapshot.last_snapshot_ts < built_at) next.panels_due = app.snapshot.last_snapshot_ts + PANEL_REFRESH_S;
  return next;
}

}  // namespace

struct ViewPublisher::Page {
  explicit Page(const asio::any_io_executor& loop, HostPort where)
      : origin(std::move(where)), origin_key(key_of(origin)), wake(loop) {}
  HostPort origin;
  std::string origin_key;
  asio::steady_timer wake;  // cancelled by a new edition or the page's close
  bool closed = false;
};

ViewPublisher::ViewPublisher(AppState& app, asio::thread_pool& workers) : app_(app), workers_(workers) {}

asio::awaitable<void> ViewPublisher::serve(std::shared_ptr<http::WebSocket> ws, HostPort origin) {
  const auto loop = co_await asio::this_coro::executor;
  auto page = std::make_shared<Page>(loop, std::move(origin));
  pages_.push_back(page);
  // The destructor takes the page out of the list however `serve` ends, exceptions included; `run`
  // stops only once that list is empty.
  struct Leave {
    std::list<std::shared_ptr<Page>>& pages;
    std::shared_ptr<Page> page;
    ~Leave() { pages.remove(page); }
  } leave{pages_, page};
  asio::co_spawn(loop, watch_close(ws, [page] {
                   page->closed = true;
                   page->wake.cancel();
                 }),
                 asio::detached);
  if (!running_) asio::co_spawn(loop, [self = shared_from_this()] { return self->run(); }, asio::detached);

  // Edition numbers start at 1, so 0 makes an edition already stored count as new.
  uint64_t sent = 0;
  while (!page->closed) {
    const auto edition = editions_.find(page->origin_key);
    if (edition != editions_.end() && edition->second.number != sent) {
      // This copy keeps the text alive while the send is suspended, since `publish` may replace
      // the entry meanwhile.
      const std::shared_ptr<const std::string> text = edition->second.text;
      sent = edition->second.number;
      if (!co_await ws->send_text(*text)) break;
      // Look again before sleeping: a cancel during the send found no wait to end, so only the
      // number reveals a newer edition.
      continue;
    }
    // With no real deadline, a cancel is what ends the wait; `as_tuple` returns it as a result
    // where it would otherwise throw.
    page->wake.expires_at(asio::steady_timer::time_point::max());
    co_await page->wake.async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

asio::awaitable<void> ViewPublisher::publish(const std::string& origin_key, const HostPort& origin, bool seeking) {
  AppState& app = app_;
  // Capturing by reference works because this coroutine stays suspended, and the caller's `wanted`
  // map alive, until the worker is done.
  auto text = std::make_shared<const std::string>(co_await on_worker(workers_, [&app, &origin, seeking]() {
    if (seeking) return _snapshot_to_json_text(_seeking_snapshot(app));
    return _snapshot_to_json_text(*_scene_snapshot(app, origin.host, origin.port));
  }));
  editions_[origin_key] = Edition{++last_number_, std::move(text)};
  for (const auto& page : pages_) {
    if (page->origin_key == origin_key) page->wake.cancel();
  }
}

asio::awaitable<void> ViewPublisher::run() {
  running_ = true;
  asio::steady_timer timer(co_await asio::this_coro::executor);
  ViewKey published;
  bool any_published = false;
  FollowUp follow_up;
  double next_seeking_at = 0.0;
  while (!pages_.empty()) {
    const ViewKey key = read_view_key(app_, published, wall_time_s());
    const double now = monotonic_s();
    // While a seek rebuilds the scene, pages are told so a few times a second instead.
    const bool changed = key.seeking ? now >= next_seeking_at
                                     : !any_published || key != published || follow_up.due(now);
    if (key.seeking && changed) next_seeking_at = now + SEEKING_INTERVAL_S;
    std::map<std::string, HostPort> wanted;
    for (const auto& page : pages_) {
      // A page from a new address gets a first edition even when nothing changed. The map holds
      // one entry per address, so three pages sharing one cost a single build.
      if (changed || !editions_.contains(page->origin_key)) wanted.emplace(page->origin_key, page->origin);
    }
    if (!wanted.empty()) {
      const double built_at = monotonic_s();
      try {
        for (const auto& [origin_key, origin] : wanted) co_await publish(origin_key, origin, key.seeking);
      } catch (const std::exception& e) {
        app_.log(fmt::format("WEBVIEW: document build failed: {}", e.what()));
      }
      if (changed) {
        // This key was read before the build, so a change made during the build still differs on
        // the next frame.
        published = key;
        any_published = true;
        follow_up = follow_up_after(app_, built_at);
      }
    }
    timer.expires_after(FRAME_INTERVAL);
    co_await timer.async_wait(asio::use_awaitable);
  }
  // The next page starts from a fresh document.
  editions_.clear();
  // Nothing suspends between the empty check and this reset, so no page can join a loop that is
  // about to end.
  running_ = false;
}

}  // namespace ostrelws
