#pragma once
// A replay clock that moves only when the test moves it. The test can wait until the
// player is idle, blocked on this clock with nothing to do before time moves or it is
// woken, and then look at what the player did up to that moment.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "recording/replay_clock.h"

namespace ostrelws::test {

class SteppedReplayClock final : public ReplayClock {
 public:
  explicit SteppedReplayClock(double start_s) : now_(start_s) {}

  double now_s() override {
    std::lock_guard lock(mutex_);
    return now_;
  }

  void wait_for(std::unique_lock<std::mutex>& outer, double seconds) override {
    std::unique_lock lock(mutex_);
    const Wait wait{.until = now_ + seconds, .wakes = wakes_};
    waiting_ = wait;
    changed_.notify_all();
    // Taken before `outer` is let go, so a notify() that follows the caller's change
    // cannot slip in between and be lost.
    outer.unlock();
    changed_.wait(lock, [&] { return now_ >= wait.until || wakes_ != wait.wakes; });
    waiting_.reset();
    lock.unlock();
    outer.lock();
  }

  void notify() override {
    std::lock_guard lock(mutex_);
    ++wakes_;
    changed_.notify_all();
  }

  void advance_to(double t_s) {
    std::lock_guard lock(mutex_);
    now_ = t_s;
    changed_.notify_all();
  }

  // False when the player is still busy after a generous wall-clock bound.
  bool wait_until_idle() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      return waiting_ && waiting_->until > now_ && waiting_->wakes == wakes_;
    });
  }

 private:
  struct Wait {
    double until = 0.0;
    unsigned wakes = 0;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  double now_;
  unsigned wakes_ = 0;
  std::optional<Wait> waiting_;
};

}  // namespace ostrelws::test
