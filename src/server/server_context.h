#pragma once
// What the server's handlers share: the application state, the phone connections, the
// worker pool, the event loop with its lag figures and the phone link settings read at start.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/app_state.h"
#include "app/link_config.h"
#include "server/loop_lag.h"
#include "server/phone_registry.h"

namespace ostrelws {

struct ServerContext {
  AppState& app;
  boost::asio::thread_pool& workers;
  boost::asio::any_io_executor loop;
  LinkConfig link;
  PhoneRegistry phones{};
  LoopLag loop_lag{};  // the event loop's own
};

}  // namespace ostrelws
