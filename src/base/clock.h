#pragma once
// Where code that stamps or paces things reads the time: the system's clocks in the
// program, a clock set and stepped by its owner (an offline replay's log time, a test).
#include <atomic>

namespace ostrelws {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double wall_s() const = 0;       // seconds since 1970
  virtual double monotonic_s() const = 0;  // seconds on a clock that never goes back
};

// The system's clocks; it holds nothing, so every user may share it.
const Clock& system_clock();

// Both readings stand where the owner put them, for the threads that read them too.
class SetClock final : public Clock {
 public:
  explicit SetClock(double start_s = 1000.0) : now_(start_s) {}
  double wall_s() const override { return now_; }
  double monotonic_s() const override { return now_; }
  void set(double s) { now_ = s; }
  void advance(double s) { now_ = now_ + s; }  // the owner is the one writer

 private:
  std::atomic<double> now_;
};

}  // namespace ostrelws
