#pragma once
// How late the event loop is: a timer that asks to be woken every 100 ms measures by how
// much each wake-up comes after its time. A stall of the loop (a blocking call, a long
// handler) shows as a late wake-up; the last 10 s of them give the median and the 99th
// percentile for the debug counters.
#include <cstddef>
#include <deque>
#include <functional>

#include <boost/asio/awaitable.hpp>

#include "base/change_count.h"
#include "base/clock.h"

namespace ostrelws {

inline constexpr double LOOP_LAG_EVERY_S = 0.1;
inline constexpr double LOOP_LAG_WINDOW_S = 10.0;

struct LoopLagFigures {
  double median_ms = 0.0;
  double p99_ms = 0.0;
  std::size_t samples = 0;  // over the last 10 s; 0 while nothing was measured
};

// Only the event loop touches it.
class LoopLag {
 public:
  void add(double at_s, double lag_ms);
  LoopLagFigures figures(double now_s) const;

 private:
  struct Sample {
    double at_s;
    double lag_ms;
  };
  std::deque<Sample> samples_;
};

// Measures while `anyone_served()` (a phone or a page is connected); asleep otherwise until
// `audience` moves. Runs on the loop until cancelled.
boost::asio::awaitable<void> run_loop_lag_probe(LoopLag& lag, const Clock& clock, ChangeCount& audience,
                                                std::function<bool()> anyone_served);

}  // namespace ostrelws
