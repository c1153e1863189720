#pragma once
// A count that moves on with every change of something many readers watch: read without a
// lock by whoever wants to know whether anything changed since they last looked, and able
// to tell a sleeping task of the next move so that it need not poll.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace ostrelws {

class ChangeCount {
 public:
  uint64_t now() const { return count_.load(); }

  // Any thread. Runs the waiting calls on this thread, outside the count's own lock.
  void move();

  // Calls `tell` once, at the first move after `seen`, or at once when the count has
  // already moved past it. The ticket withdraws a call not made yet.
  uint64_t call_after(uint64_t seen, std::function<void()> tell);
  void withdraw(uint64_t ticket);

 private:
  std::atomic<uint64_t> count_{0};
  // Keeps a move without waiters off the mutex. Sequentially consistent with the count:
  // a waiter sets it and then reads the count, a mover moves the count and then reads it.
  std::atomic<bool> anyone_waiting_{false};
  std::mutex mutex_;
  uint64_t next_ticket_ = 1;
  std::vector<std::pair<uint64_t, std::function<void()>>> waiting_;
};

}  // namespace ostrelws
