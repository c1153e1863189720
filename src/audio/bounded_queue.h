#pragma once
// A bounded first-in first-out queue between threads, with the three ways of putting
// that the speaker needs: drop the oldest, refuse, or wait for room until stopped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace ostrelws {

template <class T>
class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

  // Never blocks: when full, the oldest item makes room.
  void push_dropping_oldest(T item) {
    {
      std::lock_guard lock(mutex_);
      if (items_.size() >= capacity_) items_.pop_front();
      items_.push_back(std::move(item));
    }
    not_empty_.notify_one();
  }

  // False, and nothing queued, when full.
  bool try_push(T item) {
    {
      std::lock_guard lock(mutex_);
      if (items_.size() >= capacity_) return false;
      items_.push_back(std::move(item));
    }
    not_empty_.notify_one();
    return true;
  }

  // Waits for room in steps of `step`, looking at `stop` between them; false when stopped.
  bool push_waiting(T item, const std::atomic<bool>& stop, std::chrono::milliseconds step) {
    std::unique_lock lock(mutex_);
    while (items_.size() >= capacity_) {
      if (stop) return false;
      not_full_.wait_for(lock, step);
    }
    items_.push_back(std::move(item));
    lock.unlock();
    not_empty_.notify_one();
    return true;
  }

  // The oldest item, waiting at most `timeout` for one.
  template <class Rep, class Period>
  std::optional<T> pop_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(mutex_);
    if (!not_empty_.wait_for(lock, timeout, [this] { return !items_.empty(); })) return std::nullopt;
    return take(lock);
  }

  std::optional<T> try_pop() {
    std::unique_lock lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return take(lock);
  }

  void clear() {
    {
      std::lock_guard lock(mutex_);
      items_.clear();
    }
    not_full_.notify_all();
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  T take(std::unique_lock<std::mutex>& lock) {
    T item = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    not_full_.notify_one();
    return item;
  }

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<T> items_;
};

}  // namespace ostrelws
