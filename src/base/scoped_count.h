#pragma once
// One more on a counter for as long as the guard lives, however its scope is left: a
// return, a throw, or a coroutine destroyed while suspended.
namespace ostrelws {

template <class Counter>
class ScopedCount {
 public:
  explicit ScopedCount(Counter& counter) : counter_(counter) { ++counter_; }
  ~ScopedCount() { --counter_; }
  ScopedCount(const ScopedCount&) = delete;
  ScopedCount& operator=(const ScopedCount&) = delete;

 private:
  Counter& counter_;
};

}  // namespace ostrelws
