#pragma once
// The dashboard's hardware controls: battery, power button, display, power, ambient light,
// raw input events and the device-state summary.
#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

void register_control_routes(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
