#pragma once
// What the listener and every connection coroutine share. Connections hold it by
// shared_ptr, so it outlives the Server object until the last connection ends.
#include <cstdint>
#include <functional>
#include <map>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include "http/router.h"
#include "http/server.h"

namespace ostrelws::http {

// Live connections, each with a way to drop it when the server stops.
class ConnectionSet {
 public:
  class Entry {
   public:
    Entry(ConnectionSet& set, uint64_t id) : set_(set), id_(id) {}
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() { set_.closers_.erase(id_); }
    void set_closer(std::function<void()> closer) { set_.closers_[id_] = std::move(closer); }

   private:
    ConnectionSet& set_;
    uint64_t id_;
  };

  Entry add(std::function<void()> closer);
  void close_all();

 private:
  std::map<uint64_t, std::function<void()>> closers_;
  uint64_t next_id_ = 0;
};

struct ServerState {
  ServerState(boost::asio::io_context& loop, boost::asio::thread_pool& workers, Router router, Limits limits)
      : loop(loop), workers(workers), router(std::move(router)), limits(limits), acceptor(loop) {}

  void stop();

  boost::asio::io_context& loop;
  boost::asio::thread_pool& workers;
  const Router router;
  const Limits limits;
  boost::asio::ip::tcp::acceptor acceptor;
  bool stopped = false;
  ConnectionSet connections;
};

}  // namespace ostrelws::http
