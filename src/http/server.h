#pragma once
// The HTTP and WebSocket server: accepts connections on the event loop and serves them
// from a route table. Handlers run on the loop, worker handlers on the pool.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
class thread_pool;
}  // namespace boost::asio

namespace ostrelws::http {

class Router;
struct ServerState;

struct Limits {
  size_t max_body = 1 << 20;
  size_t max_header = 16 << 10;
  size_t max_ws_message = 16 << 20;
  // An HTTP connection with no request for this long is closed; a WebSocket peer that
  // answers no ping for this long is dropped.
  std::chrono::seconds idle_timeout{60};
};

class Server {
 public:
  // The routes are copied; later changes to router are not seen. The pool must outlive
  // every handler: join it only after the loop has stopped running.
  Server(boost::asio::io_context& loop, boost::asio::thread_pool& workers, const Router& router, Limits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts accepting; throws std::system_error naming the address on failure.
  void listen(const std::string& host, uint16_t port);
  uint16_t port() const;
  // Stops accepting and drops every connection, HTTP and WebSocket, so the loop's run()
  // returns once the handlers have finished. Safe to call from any thread.
  void stop();

 private:
  std::shared_ptr<ServerState> state_;
};

}  // namespace ostrelws::http
