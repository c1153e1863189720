#pragma once
// GET /status and the live debug log on /view_logs.
#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

void register_status_routes(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
