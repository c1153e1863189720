/*
 * Serves the phone link's state and its controls over HTTP as JSON. Each handler reads the link
 * through ctx when a request comes, so answers follow the current profile and figures. The two
 * POST handlers check their input first and answer 400 before anything is changed. The full state
 * document is built by link_document(), which other code can call without going through a route.
 */
#include "server/link_routes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app/json_values.h"
#include "link_model/link_profile.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "server/link_drills.h"

namespace ostrelws {

namespace asio = boost::asio;
using http::Request;
using http::Response;
using nlohmann::ordered_json;

namespace {

// Rounds to the nearest multiple of `step`: 12.347 with a step of 0.01 is 1234.7 steps, rounded to
// 1235, which gives 12.35. The product is still a binary fraction, so tiny errors in the last
// digits can remain.
double rounded(double value, double step) { return std::round(value / step) * step; }

// Delays are kept in seconds and shown in milliseconds: 0.01234 s becomes 12.34.
ordered_json direction_document(const LinkStats& s) {
  return {{"bytes_per_s", rounded(s.bytes_per_s, 0.1)},
          {"packets_per_s", rounded(s.packets_per_s, 0.1)},
          {"delay_median_ms", rounded(s.delay_median_s * 1000.0, 0.01)},
          {"delay_p99_ms", rounded(s.delay_p99_s * 1000.0, 0.01)},
          {"retransmissions", s.retransmissions},
          {"stalls", s.stalls},
          {"drops", s.drops},
          {"messages_lost", s.discarded_messages}};
}

// A profile's figures as the dashboard lists them; the link-layer ones are null for the
// profiles without connection events.
ordered_json profile_document(const LinkProfile& p, double paced_bytes_per_s) {
  const bool events = p.kind == LinkKind::events;
  // Null tells the reader that a figure does not apply, which a 0 could not. Both arms are spelled
  // as ordered_json because the conditional needs one common type.
  const auto figure = [events](double value) { return events ? ordered_json(value) : ordered_json(nullptr); };
  // Stays null for a pacer with a rate of 0 or less, which sets no limit, and for any kind that is
  // neither events nor pacer.
  ordered_json expected = nullptr;
  if (events) expected = p.expected_bytes_per_s;
  if (p.kind == LinkKind::pacer && paced_bytes_per_s > 0) expected = paced_bytes_per_s;
  // Fractions and base units are scaled for display: a retransmit_prob of 0.02 reads as 2 percent,
  // and a phy_bps of 2000000 as 2.
  return {{"name", std::string(p.name)},
          {"phy_mbps", figure(p.phy_bps / 1e6)},
          {"mtu", figure(static_cast<double>(p.mtu))},
          {"interval_ms", figure(p.interval_ms)},
          {"packets_per_event", figure(p.packets_per_event)},
          {"retransmit_percent", figure(p.retransmit_prob * 100.0)},
          {"stall_ms", figure(p.stall_ms)},
          {"expected_bytes_per_s", expected}};
}

}  // namespace

ordered_json link_document(const ServerContext& ctx) {
  const LinkActivityView v = ctx.app.link.view();
  ordered_json profiles = ordered_json::array();
  for (const LinkProfile& p : link_profiles()) profiles.push_back(profile_document(p, ctx.link.ble_bytes_per_sec));
  // With 2.31 s left, down_for_s is 2.4; a deadline already past gives a negative difference,
  // which max turns into 0.
  return {{"profile", std::string(v.profile->name)},
          {"profiles", std::move(profiles)},
          // Rounded up: 0 means a phone is taken again.
          {"down_for_s", std::ceil(std::max(0.0, v.down_until - monotonic_s()) * 10.0) / 10.0},
          {"to_glasses", direction_document(v.to_glasses)},
          {"to_phone", direction_document(v.to_phone)}};
}

// The handlers keep a reference to ctx, so it must outlive the router that holds them.
void register_link_routes(http::Router& router, ServerContext& ctx) {
  const http::RouteOptions json_body{.json_object_body = true};

  router.add("GET", "/api/link", [&ctx](Request&) -> asio::awaitable<Response> {
    co_return Response::json_in_order(link_document(ctx));
  });

  router.add("GET", "/api/link_profile", [&ctx](Request&) -> asio::awaitable<Response> {
    co_return Response::json_in_order({{"profile", std::string(ctx.app.link.choice().profile->name)}});
  });

  router.add(
      "POST", "/api/link_profile",
      [&ctx](Request& req) -> asio::awaitable<Response> {
        const auto it = req.json.find("profile");
        // The type is tested before get(), which would throw on a value that is not a string. A
        // missing key and a wrong type both go on as an empty name to the same lookup.
        const std::string name = it != req.json.end() && it->is_string() ? it->get<std::string>() : std::string();
        const LinkProfile* profile = find_link_profile(name);
        if (!profile) {
          co_return Response::json_in_order(
              {{"status", "error"}, {"error", fmt::format("Unknown link profile; known: {}", link_profile_names())}},
              400);
        }
        ctx.app.link.set_profile(*profile);
        ctx.app.log(fmt::format("LINK_PROFILE set -> {}", profile->name));
        co_return Response::json_in_order({{"status", "ok"}, {"profile", std::string(profile->name)}});
      },
      json_body);

  router.add(
      "POST", "/api/link/drop",
      [&ctx](Request& req) -> asio::awaitable<Response> {
        double delay = DRILL_RECONNECT_DELAY_S;
        // The default applies only when the key is absent; a key with an unusable value is
        // refused, not replaced.
        if (const auto it = req.json.find("reconnect_delay_s"); it != req.json.end()) {
          const auto asked = json_real(*it);
          // The isfinite test is needed besides the range: NaN < 0 and NaN > 600 are both false,
          // so NaN would pass the two comparisons.
          if (!asked || !std::isfinite(*asked) || *asked < 0 || *asked > DRILL_MAX_RECONNECT_DELAY_S) {
            co_return Response::json_in_order(
                {{"status", "error"},
                 {"error", fmt::format("reconnect_delay_s must be a number from 0 to {:g}", DRILL_MAX_RECONNECT_DELAY_S)}},
                400);
          }
          delay = *asked;
        }
        const int dropped = drop_phone_links(ctx, delay);
        co_return Response::json_in_order({{"status", "ok"}, {"dropped", dropped}, {"reconnect_delay_s", delay}});
      },
      json_body);
}

}  // namespace ostrelws
