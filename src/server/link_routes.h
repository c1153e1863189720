#pragma once
// The phone link for the pages: the profile (GET and POST /api/link_profile), each
// direction's figures (GET /api/link, also under "link" in /status), and the link-loss
// drill (POST /api/link/drop).
#include <nlohmann/json.hpp>

#include "http/router.h"
#include "server/server_context.h"

namespace ostrelws {

nlohmann::ordered_json link_document(const ServerContext& ctx);

void register_link_routes(http::Router& router, ServerContext& ctx);

}  // namespace ostrelws
