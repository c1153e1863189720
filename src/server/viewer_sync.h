#pragma once
// Viewer mode: while a phone paired with real glasses mirrors them into the simulator,
// the simulated devices stand down. WebSocket /viewer_sync holds it on and carries the
// real glasses' battery, light, buttons, orientation and display state.
#include <string_view>

#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

void _viewer_enter(AppState& app, std::string_view reason);
void _viewer_exit(AppState& app, std::string_view reason);

void register_viewer_sync(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
