#pragma once
// The test API's reads of the HUD: GET /api/scene/objects (the on-screen objects matching
// filters, with their boxes on the display) and POST /api/wait (until an object appears or
// disappears, the scene has settled, or a phone has been greeted).
#include "http/router.h"
#include "server/server_context.h"
#include "viewer/hud_memo.h"
#include "viewer/texture_lookup.h"

namespace ostrelws {

// `pictures` and `memo`: the HUD renderer's, which place the objects as it draws them.
void register_scene_query_routes(http::Router& router, ServerContext& ctx, TexturePictures& pictures, HudMemo& memo);

}  // namespace ostrelws
