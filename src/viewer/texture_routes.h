#pragma once
// GET /texture/{slot}/{digest}: the picture bound to a texture slot.
#include "app/app_state.h"
#include "http/router.h"
#include "viewer/texture_lookup.h"

namespace ostrelws {

// The pictures are shared with the HUD renderer, which shows the same ones.
void register_texture_routes(http::Router& router, AppState& app, TexturePictures& pictures);

}  // namespace ostrelws
