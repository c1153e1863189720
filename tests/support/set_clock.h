#pragma once
// A clock the test sets: both of its readings stand where the test put them, for the
// threads that read them too.
#include <atomic>

#include "base/clock.h"

namespace ostrelws::test {

class SetClock final : public Clock {
 public:
  explicit SetClock(double start_s = 1000.0) : now_(start_s) {}
  double wall_s() const override { return now_; }
  double monotonic_s() const override { return now_; }
  void set(double s) { now_ = s; }
  void advance(double s) { now_ = now_ + s; }  // the test is the one writer

 private:
  std::atomic<double> now_;
};

}  // namespace ostrelws::test
