#pragma once
// The scene's animation clock: wall-clock time, or the replayed log's own time while a
// replay plays, driven by one task that runs frames while there is something to animate
// and sleeps otherwise.
#include <boost/asio/awaitable.hpp>

#include "app/app_state.h"
#include "base/clock.h"

namespace ostrelws {

// The caller holds the scene lock. The log's time while a replay plays, else wall-clock time.
double clock_target(const Scene& scene, double monotonic_now, double wall_now);

// One frame of the clock at `clock`'s time, the scene lock held: after a sleep (`woke`)
// the frames slept through are counted, not run. True while animators remain.
bool scene_clock_frame(Scene& scene, const Clock& clock, bool woke);

// Every 1/60 s while animators run, trying the lock without waiting; asleep until the
// scene changes when there are none. One per process.
boost::asio::awaitable<void> run_scene_clock(AppState& app, const Clock& clock);

}  // namespace ostrelws
