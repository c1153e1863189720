#pragma once
// The page's scene controls: POST /clear, /focus and /clipping.
#include "app/app_state.h"
#include "http/router.h"

namespace ostrelws {

void register_scene_control_routes(http::Router& router, AppState& app);

}  // namespace ostrelws
