#include "viewer/scene_clock.h"

#include <chrono>
#include <mutex>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/wait_for_change.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

constexpr auto FRAME_INTERVAL = std::chrono::microseconds(16667);

enum class ClockTurn { animating, idle, busy };

// One frame of the clock; never waits for the lock.
ClockTurn clock_turn(AppState& app, const Clock& clock, bool woke) {
  std::unique_lock lock(app.scene.lock.for_reading, std::try_to_lock);
  if (!lock.owns_lock()) return ClockTurn::busy;
  return scene_clock_frame(app.scene, clock, woke) ? ClockTurn::animating : ClockTurn::idle;
}

}  // namespace

double clock_target(const Scene& scene, double monotonic_now, double wall_now) {
  const ReplayTimeline& replay = scene.replay_timeline;
  return replay.playing ? replay.log_time_at(monotonic_now) : wall_now;
}

bool scene_clock_frame(Scene& scene, const Clock& clock, bool woke) {
  const double target = clock_target(scene, clock.monotonic_s(), clock.wall_s());
  if (woke) scene.skip_to_time(target);
  if (scene.advance_to_time(target)) scene.lock.changed();
  return !scene.animators.empty();
}

asio::awaitable<void> run_scene_clock(AppState& app, const Clock& clock) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  bool woke = false;
  for (;;) {
    const uint64_t seen = app.scene.changes.now();
    ClockTurn turn = ClockTurn::busy;
    try {
      turn = clock_turn(app, clock, woke);
    } catch (...) {
      // The next frame tries again.
    }
    // A busy lock after a sleep keeps the skip for the turn that gets it.
    woke = turn == ClockTurn::idle || (woke && turn == ClockTurn::busy);
    if (turn == ClockTurn::idle) {
      // Nothing to animate: sleep until the scene changes (an animator may have come).
      co_await wait_for_change(app.scene.changes, seen);
      continue;
    }
    timer.expires_after(FRAME_INTERVAL);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

}  // namespace ostrelws
