#pragma once
// The time the replay player paces by, and how it sleeps. Handed to the player so a test
// can move time in steps and see the player act on each step without sleeping.
#include <condition_variable>
#include <limits>
#include <mutex>

namespace ostrelws {

inline constexpr double REPLAY_UNTIL_WOKEN = std::numeric_limits<double>::infinity();

class ReplayClock {
 public:
  virtual ~ReplayClock() = default;
  virtual double now_s() = 0;
  // Releases `lock` while waiting up to `seconds` of this clock's time (REPLAY_UNTIL_WOKEN:
  // no limit) or until notify(), and holds it again on return. The waiter rechecks its
  // state, so early returns are fine.
  virtual void wait_for(std::unique_lock<std::mutex>& lock, double seconds) = 0;
  // Ends the current wait; change what the waiter reads under its lock before calling.
  virtual void notify() = 0;
};

// Monotonic seconds, sleeping on a condition variable.
class MonotonicReplayClock final : public ReplayClock {
 public:
  double now_s() override;
  void wait_for(std::unique_lock<std::mutex>& lock, double seconds) override;
  void notify() override;

 private:
  std::condition_variable wake_;
};

}  // namespace ostrelws
