#pragma once
// The documents of the /view pages: one build and one JSON text for each change of what a
// page shows, shared by every open page that reached the server under the same address;
// nothing is built while nothing changes, and nothing runs while no page is open.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/app_state.h"
#include "http/websocket.h"
#include "viewer/snapshot_host.h"
#include "viewer/view_key.h"

namespace ostrelws {

class ViewPublisher : public std::enable_shared_from_this<ViewPublisher> {
 public:
  ViewPublisher(AppState& app, boost::asio::thread_pool& workers);

  // One page until it closes: the newest document at once, then each new one. A page still
  // taking one in gets the newest when it is done, never a queue.
  boost::asio::awaitable<void> serve(std::shared_ptr<http::WebSocket> ws, HostPort origin);

 private:
  struct Page;
  struct Edition {
    uint64_t number = 0;
    std::shared_ptr<const std::string> text;
  };

  // Every frame while a page is open: builds when the view key moved or a follow-up is due.
  boost::asio::awaitable<void> run();
  boost::asio::awaitable<void> publish(const std::string& origin_key, const HostPort& origin, bool seeking);

  AppState& app_;
  boost::asio::thread_pool& workers_;
  std::list<std::shared_ptr<Page>> pages_;
  std::map<std::string, Edition> editions_;  // by the address the pages used
  uint64_t last_number_ = 0;
  bool running_ = false;
};

}  // namespace ostrelws
