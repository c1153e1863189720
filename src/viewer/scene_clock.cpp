#include "viewer/scene_clock.h"

#include <chrono>
#include <mutex>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/util.h"

namespace ostrelws {

namespace asio = boost::asio;

double clock_target(const Scene& scene, double monotonic_now, double wall_now) {
  const ReplayTimeline& replay = scene.replay_timeline;
  return replay.playing ? replay.log_time_at(monotonic_now) : wall_now;
}

double clock_target(const Scene& scene) { return clock_target(scene, monotonic_s(), wall_time_s()); }

void try_advance_clock(AppState& app) {
  std::unique_lock lock(app.scene.lock, std::try_to_lock);
  if (lock.owns_lock()) app.scene.advance_to_time(clock_target(app.scene));
}

asio::awaitable<void> run_no_viewer_clock(AppState& app) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (;;) {
    timer.expires_after(std::chrono::microseconds(16667));
    co_await timer.async_wait(asio::use_awaitable);
    if (!app.viewer.ws_view_clients.empty()) continue;
    try {
      try_advance_clock(app);
    } catch (...) {
      // The next frame tries again.
    }
  }
}

}  // namespace ostrelws
