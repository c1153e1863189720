#pragma once
// Writes a handler's Response on the connection, from memory or streamed from a file.
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "http/types.h"

namespace ostrelws::http {

// false when the write failed; the connection is then unusable.
boost::asio::awaitable<bool> write_response(boost::beast::tcp_stream& stream, const Response& response,
                                            unsigned version, bool keep_alive);

}  // namespace ostrelws::http
