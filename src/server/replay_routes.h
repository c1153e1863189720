#pragma once
// The replay side of the dashboard: load a command log, play, pause, seek, step, speed,
// close.
#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

void register_replay_routes(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
