#pragma once
// The scene's animation clock as pages and the idle task drive it: wall-clock time, or
// the replayed log's own time while a replay plays.
#include <boost/asio/awaitable.hpp>

#include "app/app_state.h"

namespace ostrelws {

// The caller holds the scene lock. The log's time while a replay plays, else wall-clock time.
double clock_target(const Scene& scene, double monotonic_now, double wall_now);
double clock_target(const Scene& scene);

// Advances the clock when the scene lock is free right now; never waits for it.
void try_advance_clock(AppState& app);

// Every 1/60 s while no page is open, so animators run in a phone-only session.
boost::asio::awaitable<void> run_no_viewer_clock(AppState& app);

}  // namespace ostrelws
