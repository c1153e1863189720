#pragma once
// The recording side of the dashboard: start and stop recording, and the command log
// files (list, rename, delete, protect, reveal).
#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

void register_recording_routes(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
