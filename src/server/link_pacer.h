#pragma once
// Token bucket of one phone connection: packets leave no faster than Bluetooth LE would
// carry them, after an initial burst.
#include <cstddef>

namespace ostrelws {

struct LinkPacer {
  double rate;    // bytes per second; 0 or less sends at once
  double burst;   // bytes
  double tokens;  // may go negative
  double last;    // monotonic seconds of the last refill

  LinkPacer(double rate, double now);

  // Takes `bytes` from the bucket and returns how long the caller must wait before writing.
  double reserve(std::size_t bytes, double now);
};

}  // namespace ostrelws
