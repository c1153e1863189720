#pragma once
// The cache panel's requests: previews of cached assets, opening the cache folder, and
// running the cache inspector over it.
#include <filesystem>

#include <boost/asio/thread_pool.hpp>

#include "http/router.h"

namespace ostrelws {

class DebugLog;

// `dir`: the cache folder.
void register_cache_routes(http::Router& router, DebugLog& log, const std::filesystem::path& dir,
                           boost::asio::thread_pool& workers);

}  // namespace ostrelws
