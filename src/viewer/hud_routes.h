#pragma once
// GET /api/hud.png: the current frame of the HUD as a picture, drawn on the server as the
// dashboard draws it. POST /api/hud.png draws a scene document given in the body instead,
// with this server's text and texture pictures. POST /api/hud/compare compares the current
// frame with a golden picture in the body and keeps the difference picture it names.
#include "app/app_state.h"
#include "http/router.h"
#include "viewer/hud_comparisons.h"
#include "viewer/hud_memo.h"
#include "viewer/texture_lookup.h"

namespace ostrelws {

void register_hud_routes(http::Router& router, AppState& app, TexturePictures& pictures, HudMemo& memo,
                         HudComparisons& comparisons);

}  // namespace ostrelws
