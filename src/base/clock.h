#pragma once
// Where code that stamps or paces things reads the time: the system's clocks in the
// program, a clock a test sets and steps.
namespace ostrelws {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double wall_s() const = 0;       // seconds since 1970
  virtual double monotonic_s() const = 0;  // seconds on a clock that never goes back
};

// The system's clocks; it holds nothing, so every user may share it.
const Clock& system_clock();

}  // namespace ostrelws
