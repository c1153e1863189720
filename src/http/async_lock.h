#pragma once
// A mutex for coroutines on one event loop: waiters queue in arrival order and the
// holder's guard releases on scope exit, also when the holder is cancelled or throws.
#include <cstddef>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/channel.hpp>

namespace ostrelws::http {

class AsyncLock {
 public:
  // holders > 1 makes it a gate that lets that many guards in at once.
  explicit AsyncLock(const boost::asio::any_io_executor& executor, std::size_t holders = 1);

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
  // Holding the lock is having put a token into a channel whose capacity is the holder count.
  boost::asio::experimental::channel<void(boost::system::error_code)> tokens_;
};

}  // namespace ostrelws::http
