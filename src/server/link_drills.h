#pragma once
// Link-loss drills: the phone's link is lost the way a radio link is (no close handshake,
// what was on its way never arrives), and the glasses take no connection for a while, as
// glasses that are not advertising yet.
#include <cstdint>

#include <boost/asio/awaitable.hpp>

#include "server/server_context.h"

namespace ostrelws {

inline constexpr double DRILL_RECONNECT_DELAY_S = 3.0;
inline constexpr double DRILL_MAX_RECONNECT_DELAY_S = 600.0;

// Drops every phone connection and refuses new ones for `reconnect_delay_s`; returns how
// many connections were dropped.
int drop_phone_links(ServerContext& ctx, double reconnect_delay_s);

// True while a drill's reconnect delay runs.
bool phone_link_is_down(const ServerContext& ctx);

// Drops the link at random times, `mean_s` apart on average, each followed by the default
// reconnect delay; the same seed gives the same times.
boost::asio::awaitable<void> run_random_link_drops(ServerContext& ctx, double mean_s, std::uint64_t seed);

}  // namespace ostrelws
