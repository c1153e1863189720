#pragma once
// Waiting on the event loop for a condition nothing signals: a line emptying, a queue
// being taken. Use it from the event loop only.
#include <chrono>
#include <functional>

#include <boost/asio/awaitable.hpp>

namespace ostrelws {

// Returns once `done()` holds or `limit` has passed, looking every few milliseconds.
boost::asio::awaitable<void> poll_until(std::function<bool()> done, std::chrono::milliseconds limit);

}  // namespace ostrelws
