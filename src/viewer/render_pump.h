#pragma once
// Applies what the replay queues to the scene as it arrives: command batches, resets and
// the replay's timeline for the animation clock.
#include <boost/asio/awaitable.hpp>

#include "app/app_state.h"

namespace ostrelws {

inline constexpr int RENDER_PUMP_ITEMS_PER_ROUND = 50;

// Runs until cancelled; one per process.
boost::asio::awaitable<void> run_render_pump(AppState& app);

// One queue item, under the scene lock (exposed for tests). A batch that is not drawn is
// a piece of a seek: the scene shows as seeking until the seek's last piece is applied.
void apply_render_item(AppState& app, RenderItem& item);

// Applies up to RENDER_PUMP_ITEMS_PER_ROUND queued items and returns how many it took; a
// round that finds none ends a seek whose rest was dropped. Errors are logged.
int apply_render_round(AppState& app);

}  // namespace ostrelws
