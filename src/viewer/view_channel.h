#pragma once
// WebSocket /view: one scene snapshot per frame to each open page, at most 60 a second.
#include <boost/asio/thread_pool.hpp>

#include "app/app_state.h"
#include "http/router.h"

namespace ostrelws {

inline constexpr int VIEW_FRAME_LIMIT_MS = 50;

void register_view_channel(http::Router& router, AppState& app, boost::asio::thread_pool& workers);

}  // namespace ostrelws
