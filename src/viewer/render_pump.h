#pragma once
// Applies replayed command batches to the scene as they arrive from the replay thread.
#include <boost/asio/awaitable.hpp>

#include "app/app_state.h"

namespace ostrelws {

inline constexpr int RENDER_PUMP_ITEMS_PER_ROUND = 50;

// Runs until cancelled; one per process.
boost::asio::awaitable<void> run_render_pump(AppState& app);

// One queue item, under the scene lock (exposed for tests).
void apply_render_item(AppState& app, RenderItem& item);

}  // namespace ostrelws
