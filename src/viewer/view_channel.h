#pragma once
// WebSocket /view: the scene document to each open page whenever what it shows changed,
// at most 60 a second.
#include <boost/asio/thread_pool.hpp>

#include "app/app_state.h"
#include "http/router.h"

namespace ostrelws {

void register_view_channel(http::Router& router, AppState& app, boost::asio::thread_pool& workers);

}  // namespace ostrelws
