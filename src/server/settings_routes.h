#pragma once
// GET/POST /sim_settings: reported firmware version, simulated update failure, dashboard
// background video.
#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

void register_settings_routes(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
