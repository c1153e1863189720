/*
 * Paces the replay by monotonic time and sleeps on one condition variable.
 */
#include "recording/replay_clock.h"

#include <chrono>

#include "base/util.h"

namespace ostrelws {

double MonotonicReplayClock::now_s() { return monotonic_s(); }

void MonotonicReplayClock::wait_for(std::unique_lock<std::mutex>& lock, double seconds) {
  // Infinity has no valid deadline to convert to, so it takes the untimed wait.
  if (seconds == REPLAY_UNTIL_WOKEN) {
    wake_.wait(lock);
  } else {
    wake_.wait_for(lock, std::chrono::duration<double>(seconds));
  }
}

void MonotonicReplayClock::notify() { wake_.notify_all(); }

}  // namespace ostrelws
