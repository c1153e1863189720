#pragma once
// The cache panel's requests: previews of cached assets, opening the cache folder, and
// running the cache inspector over it.
#include <boost/asio/thread_pool.hpp>

#include "http/router.h"

namespace ostrelws {

class DebugLog;

void register_cache_routes(http::Router& router, DebugLog& log, boost::asio::thread_pool& workers);

}  // namespace ostrelws
