#pragma once
// Applies what the replay queues to the scene as it arrives: command batches, resets and
// the replay's timeline for the animation clock.
#include <boost/asio/awaitable.hpp>

#include "app/app_state.h"
#include "base/clock.h"

namespace ostrelws {

inline constexpr int RENDER_PUMP_ITEMS_PER_ROUND = 50;

// Runs until cancelled; one per process. The replay's interpreter stamps what it applies
// with `clock`, which must outlive the pump.
boost::asio::awaitable<void> run_render_pump(AppState& app, const Clock& clock);

// One queue item, under the scene lock (also what an offline replay applies). A batch that
// is not drawn is a piece of a seek: the scene shows as seeking until the seek's last piece
// is applied. A new interpreter is handed `clock`.
void apply_render_item(AppState& app, RenderItem& item, const Clock& clock);

// Applies up to RENDER_PUMP_ITEMS_PER_ROUND queued items and returns how many it took; a
// round that finds none ends a seek whose rest was dropped. Errors are logged.
int apply_render_round(AppState& app, const Clock& clock);

}  // namespace ostrelws
