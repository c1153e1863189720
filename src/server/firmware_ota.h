#pragma once
// A completed firmware update: the reported major goes up by one, the glasses reboot
// (phones are dropped and refused for a while) and come back with the new version.
#include <boost/asio/awaitable.hpp>

#include "server/server_context.h"

namespace ostrelws {

boost::asio::awaitable<void> _apply_ota_fw_bump(ServerContext& ctx);

// Waits delay_s, then refuses phones for down_s and drops the connected ones.
boost::asio::awaitable<void> _schedule_ota_reboot(ServerContext& ctx, double delay_s, double down_s);

}  // namespace ostrelws
