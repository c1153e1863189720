#pragma once
// POST /api/replay/export_video: the loaded log as an H.264 MP4, made offline (a scene of
// its own on the log's time) on a worker thread, one export at a time.
#include "app/app_state.h"
#include "http/router.h"

namespace ostrelws {

void register_replay_video_routes(http::Router& router, AppState& app);

}  // namespace ostrelws
