#pragma once
// A real server on a loopback port with its event loop on a thread of its own.
#include <cstdint>
#include <future>
#include <optional>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "http/router.h"
#include "http/server.h"

namespace ostrelws::http::test {

class TestServer {
 public:
  explicit TestServer(const Router& router, Limits limits = {});
  ~TestServer();

  uint16_t port() const { return port_; }
  std::thread::id loop_thread() const { return thread_.get_id(); }
  // Stops the server and waits (bounded) for the loop's run() to return; false if it did not.
  bool stop_and_wait();

 private:
  boost::asio::thread_pool pool_{4};
  boost::asio::io_context loop_;
  std::optional<Server> server_;
  uint16_t port_ = 0;
  std::future<void> finished_;
  std::thread thread_;
};

}  // namespace ostrelws::http::test
