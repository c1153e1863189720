#pragma once
// HTTP access to the scene snapshot: the page's fallback when its /view socket fails,
// and a quick check for the developer.
#include "app/app_state.h"
#include "http/router.h"

namespace ostrelws {

// GET /api/scene_snapshot and GET /debug/snapshot, both built on the worker pool.
void register_snapshot_routes(http::Router& router, AppState& app);

}  // namespace ostrelws
