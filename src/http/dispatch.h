#pragma once
// Finds the route of a plain HTTP request, checks what the route asks of the request and
// runs its handler; every failure becomes a JSON reply, never an exception.
#include <boost/asio/awaitable.hpp>

#include "http/router.h"
#include "http/types.h"

namespace boost::asio {
class thread_pool;
}

namespace ostrelws::http {

boost::asio::awaitable<Response> respond(const Router& router, boost::asio::thread_pool& workers, Request& request);

}  // namespace ostrelws::http
