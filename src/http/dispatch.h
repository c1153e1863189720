#pragma once
// Finds the route of a plain HTTP request, checks what the route asks of the request and
// runs its handler; every failure becomes a JSON reply, never an exception.
#include <functional>

#include <boost/asio/awaitable.hpp>

#include "http/router.h"
#include "http/types.h"

namespace boost::asio {
class thread_pool;
}

namespace ostrelws::http {

// Returns once the client has closed its connection (or it failed).
using ClientGone = std::function<boost::asio::awaitable<void>()>;

// Routes that end with their client race their handler against `client_gone`; a client
// that went first is answered 499, which nobody reads.
boost::asio::awaitable<Response> respond(const Router& router, boost::asio::thread_pool& workers, Request& request,
                                         const ClientGone& client_gone = {});

}  // namespace ostrelws::http
