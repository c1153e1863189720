/*
 * Starts a server on a port chosen by the system and runs its loop on a second thread. Listening
 * comes first, so port_ is valid and clients can connect once the constructor returns. A future
 * reports the loop's end.
 */
#include "test_server.h"

#include <chrono>

#include <gtest/gtest.h>

namespace ostrelws::http::test {

TestServer::TestServer(const Router& router, Limits limits) {
  server_.emplace(loop_, pool_, router, limits);
  server_->listen("127.0.0.1", 0);
  port_ = server_->port();
  std::packaged_task<void()> run([this] { loop_.run(); });
  finished_ = run.get_future();
  thread_ = std::thread(std::move(run));
}

bool TestServer::stop_and_wait() {
  server_->stop();
  return finished_.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TestServer::~TestServer() {
  if (!stop_and_wait()) {
    ADD_FAILURE() << "the event loop kept running after stop()";
    // Without this forced stop, the join below could block forever.
    loop_.stop();
  }
  thread_.join();
  pool_.join();
}

}  // namespace ostrelws::http::test
