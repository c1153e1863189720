#pragma once
// GET /api/video_stream/{slot}: a video slot's received stream as it is kept, for
// looking at it with outside tools.
#include "app/app_state.h"
#include "http/router.h"

namespace ostrelws {

void register_video_routes(http::Router& router, AppState& app);

}  // namespace ostrelws
