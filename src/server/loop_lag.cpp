/*
 * Measures how late timer wake-ups come and reduces the recent ones to a median and a 99th
 * percentile. The probe feeds add() while someone is served. Old samples are trimmed in add() and
 * filtered again in figures(), because nothing trims the deque while the probe sleeps.
 */
#include "server/loop_lag.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/wait_for_change.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

// The nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p) {
  // Three samples at p = 50 give ceil(1.5) = 2, the middle one. The list must not be empty, or the
  // clamp has no valid range.
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

void LoopLag::add(double at_s, double lag_ms) {
  samples_.push_back({at_s, lag_ms});
  while (!samples_.empty() && samples_.front().at_s < at_s - LOOP_LAG_WINDOW_S) samples_.pop_front();
}

LoopLagFigures LoopLag::figures(double now_s) const {
  std::vector<double> lags;
  for (const Sample& sample : samples_) {
    if (sample.at_s >= now_s - LOOP_LAG_WINDOW_S) lags.push_back(sample.lag_ms);
  }
  if (lags.empty()) return {};
  std::sort(lags.begin(), lags.end());
  return {percentile(lags, 50.0), percentile(lags, 99.0), lags.size()};
}

asio::awaitable<void> run_loop_lag_probe(LoopLag& lag, const Clock& clock, ChangeCount& audience,
                                         std::function<bool()> anyone_served) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (;;) {
    // Read before the check, so a change between the check and the wait is not missed.
    const uint64_t seen = audience.now();
    if (!anyone_served()) {
      co_await wait_for_change(audience, seen);
      continue;
    }
    // Set anew each round, so one late wake-up does not add to the next sample.
    const double due = clock.monotonic_s() + LOOP_LAG_EVERY_S;
    timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(LOOP_LAG_EVERY_S)));
    co_await timer.async_wait(asio::use_awaitable);
    const double now = clock.monotonic_s();
    lag.add(now, std::max(0.0, now - due) * 1000.0);
  }
}

}  // namespace ostrelws
