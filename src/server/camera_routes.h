#pragma once
// The camera pictures the dashboard shows: the emulated camera's preview, and the pictures a
// viewer phone forwards from real glasses.
#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

void register_camera_routes(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
