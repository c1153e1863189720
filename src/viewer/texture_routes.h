#pragma once
// GET /texture/{slot}/{digest}: the picture bound to a texture slot.
#include "app/app_state.h"
#include "http/router.h"

namespace ostrelws {

void register_texture_routes(http::Router& router, AppState& app);

}  // namespace ostrelws
