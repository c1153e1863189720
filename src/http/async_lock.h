#pragma once
// A mutex for coroutines on one event loop: waiters queue in arrival order and the
// holder's guard releases on scope exit, also when the holder is cancelled or throws.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/channel.hpp>

namespace ostrelws::http {

class AsyncLock {
 public:
  explicit AsyncLock(const boost::asio::any_io_executor& executor);

  class Guard {
   public:
    explicit Guard(AsyncLock* lock) : lock_(lock) {}
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard();

   private:
    AsyncLock* lock_;
  };

  boost::asio::awaitable<Guard> acquire();

 private:
  // Holding the lock is having put the one token into a channel of capacity one.
  boost::asio::experimental::channel<void(boost::system::error_code)> tokens_;
};

}  // namespace ostrelws::http
