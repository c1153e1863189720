#pragma once
// GET /text/{font_slot}: one line of text drawn with the glasses' bitmap font of a slot.
#include <mutex>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/app_state.h"
#include "http/async_lock.h"
#include "http/router.h"

namespace ostrelws {

// Text renders run on a pool of their own, behind a gate that bounds the queue. The pool's
// threads are made with the first text asked for: a simulator without a page needs none.
class TextRendering {
 public:
  explicit TextRendering(const boost::asio::any_io_executor& loop);

  boost::asio::thread_pool& pool();
  // Waits for the renders under way (none when the pool was never made).
  void join();

  http::AsyncLock gate;

 private:
  std::once_flag made_;
  std::optional<boost::asio::thread_pool> pool_;
};

inline constexpr std::size_t TEXT_GATE_SIZE = 1000;
inline constexpr int TEXT_RASTER_VERSION = 3;

void register_text_routes(http::Router& router, AppState& app, TextRendering& rendering);

}  // namespace ostrelws
