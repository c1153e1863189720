#pragma once
// The camera pictures the dashboard shows.
#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

void register_camera_routes(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
