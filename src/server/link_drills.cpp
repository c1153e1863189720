/*
 * Cuts the phone links, on demand or at random times, and keeps new connections out for a while. A
 * drill first stores a deadline, then drops the sessions; phone_link_is_down() compares the clock
 * with that deadline, so no timer is needed to open the link again.
 */
#include "server/link_drills.h"

#include <algorithm>
#include <cmath>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "link_model/link_random.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "server/phone_session.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

constexpr double MAX_GAP_S = 86400.0;

}  // namespace

int drop_phone_links(ServerContext& ctx, double reconnect_delay_s) {
  ctx.app.link.set_down_until(monotonic_s() + reconnect_delay_s);
  // A copy, so a session that leaves the set while being dropped cannot upset the loop.
  const auto sessions = ctx.phones.ws_phone_clients;
  for (const auto& session : sessions) session->drop_link(reconnect_delay_s);
  ctx.app.log(fmt::format("LINK_DROP: {} phone connection(s) dropped; phones are refused for {:.1f} s", sessions.size(),
                          reconnect_delay_s));
  return static_cast<int>(sessions.size());
}

bool phone_link_is_down(const ServerContext& ctx) { return monotonic_s() < ctx.app.link.down_until(); }

asio::awaitable<void> run_random_link_drops(ServerContext& ctx, double mean_s, std::uint64_t seed) {
  LinkRandom random(seed);
  asio::steady_timer timer(ctx.loop);
  for (;;) {
    // Exponential gaps: drops that come without warning, `mean_s` apart on average.
    // A day at most, so a huge mean cannot overflow the timer's clock.
    const double gap_s = std::min(MAX_GAP_S, -mean_s * std::log(1.0 - random.uniform()));
    // With a mean of 60 s, a draw of 0.5 gives 60 * 0.693, about 41.6 s.
    timer.expires_after(steady_duration(gap_s));
    co_await timer.async_wait(asio::use_awaitable);
    // Does not wait for the reconnect delay, so the next gap counts from this drop.
    drop_phone_links(ctx, DRILL_RECONNECT_DELAY_S);
  }
}

}  // namespace ostrelws
