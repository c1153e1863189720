#pragma once
// The phone side of the server: the /ws route and what other handlers do to all phones.
#include <boost/asio/awaitable.hpp>

#include "http/router.h"
#include "base/bytes.h"
#include "server/server_context.h"

namespace ostrelws {

void register_phone_routes(http::Router& router, ServerContext& ctx);

// Sends one packet to every connected phone (paced, without the sessions' send locks);
// returns how many sends succeeded and drops the phones that failed.
boost::asio::awaitable<int> broadcast_to_phones(ServerContext& ctx, Bytes data);

// Closes every phone connection with code 1000.
boost::asio::awaitable<void> _disconnect_all_phones(ServerContext& ctx);

// Copies the peer addresses of the connected phones for readers off the event loop;
// called after every change of the phone client set.
void publish_phone_peers(ServerContext& ctx);

}  // namespace ostrelws
