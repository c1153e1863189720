/*
 * Answers requests about what the HUD shows, either with one search for matching objects or by
 * holding the request until a condition is met or its time is up. A wait alternates looks with
 * sleeps on a change count, and WaitProgress judges after each look whether to go on. Searches run
 * on workers, while the waiting itself stays on the event loop. A search can be refused the scene
 * lock: the single search then answers 503, but a wait tries again. The renderer's pictures and
 * memo are held by reference and must outlive the routes.
 */
#include "server/scene_query_routes.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/debug_log.h"
#include "base/on_worker.h"
#include "base/wait_for_change.h"
#include "scene_query/wait_condition.h"
#include "server/phone_session.h"
#include "viewer/scene_objects.h"

namespace ostrelws {

namespace asio = boost::asio;
using http::Request;
using http::Response;
using nlohmann::json;
using nlohmann::ordered_json;
using scene_query::FoundObject;
using scene_query::WaitFor;
using scene_query::WaitProgress;
using scene_query::WaitRequest;

namespace {

using SteadyClock = WaitProgress::Clock;

// How soon a look the scene lock refused is tried again, change or not.
constexpr auto LOCK_RETRY = std::chrono::milliseconds(16);

const char* const SCENE_BUSY = "The scene lock was not free; try again";

// Drops the fraction: 1.9 ms is reported as 1.
int64_t whole_ms(SteadyClock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

bool gone(const asio::cancellation_state& state) { return state.cancelled() != asio::cancellation_type::none; }

bool phone_greeted(const PhoneRegistry& phones) {
  // A session can be registered without being greeted, so a phone wait that times out may report
  // connected as true and greeted as false.
  return std::ranges::any_of(phones.ws_phone_clients,
                             [](const auto& session) { return session->is_active() && session->greeted(); });
}

// What places the objects: the HUD renderer's pictures.
struct Placing {
  TexturePictures& pictures;
  HudMemo& memo;
};

// What a wait saw at its last look.
struct Seen {
  std::vector<FoundObject> objects;
  bool phone_greeted = false;
};

Response wait_reply(ServerContext& ctx, const WaitRequest& request, const WaitProgress& progress, const Seen& seen,
                    bool met) {
  // Read once, so that waited_ms and quiet_ms are measured to the same moment.
  const auto now = SteadyClock::now();
  ordered_json reply{{"status", met ? "ok" : "timeout"},
                     {"until", std::string(wait_name(request.until))},
                     {"waited_ms", whole_ms(progress.waited(now))}};
  switch (request.until) {
    case WaitFor::appears:
    case WaitFor::disappears:
      reply["objects"] = scene_query::found_json(seen.objects);
      break;
    case WaitFor::settled:
      reply["quiet_ms"] = whole_ms(progress.quiet_for(now));
      break;
    case WaitFor::phone:
      reply["phone"] = {{"connected", !ctx.phones.ws_phone_clients.empty()}, {"greeted", seen.phone_greeted}};
      break;
  }
  // The status also tells the route which word to log: 200 is read there as met, anything else as
  // timed out.
  return Response::json_in_order(reply, met ? 200 : 408);
}

// Looks whenever the watched count moves (the scene's, or the arrivals' for a phone) and at
// the times the progress asks for; sleeps on the event loop in between. Returns none when
// the wait was cancelled: its client went away.
asio::awaitable<std::optional<Response>> run_wait(ServerContext& ctx, const Placing& placing, const WaitRequest& request) {
  const bool for_phone = request.until == WaitFor::phone;
  const bool for_objects = request.until == WaitFor::appears || request.until == WaitFor::disappears;
  ChangeCount& count = for_phone ? ctx.app.arrivals : ctx.app.scene.changes;
  // Cancellation is looked for after each step, so that it ends the wait with a line in
  // the log rather than an exception at the next step.
  co_await asio::this_coro::throw_if_cancelled(false);
  WaitProgress progress(request, SteadyClock::now(), count.now());
  Seen seen;
  for (;;) {
    // Read before the look, so that a change during it is not slept through. If the count is 7
    // here and reaches 8 while the search runs, the sleep below still compares against 7 and ends
    // at once.
    const uint64_t changes = count.now();
    // A settled wait takes neither branch below: holds stays false, and the verdict comes from the
    // time and the change count given to look.
    bool looked = true;
    bool holds = false;
    if (for_objects) {
      // The search may take a while, so it runs on a worker and leaves the event loop free for
      // other requests.
      auto found = co_await on_worker(ctx.workers, [&ctx, &placing, &request] {
        return find_scene_objects(ctx.app, placing.pictures, placing.memo, request.filter);
      });
      if (gone(co_await asio::this_coro::cancellation_state)) co_return std::nullopt;
      looked = found.has_value();
      // A refused search keeps the objects of the last one that worked, so a timeout reply can
      // still show them.
      if (found) seen.objects = std::move(*found);
      // A refused search must not count as a result. The list starts out empty, so without looked
      // a wait for an object to disappear could be met before anything was searched.
      holds = looked && scene_query::objects_meet(request.until, seen.objects);
    } else if (for_phone) {
      seen.phone_greeted = phone_greeted(ctx.phones);
      holds = seen.phone_greeted;
    }
    const auto now = SteadyClock::now();
    const auto verdict = progress.look(now, changes, holds);
    if (verdict != WaitProgress::Verdict::waiting) {
      co_return wait_reply(ctx, request, progress, seen, verdict == WaitProgress::Verdict::met);
    }
    // After a refused search the sleep is cut to LOCK_RETRY, since the lock may come free without
    // any change being counted. A sleep of 500 ms becomes 16 ms, while one of 5 ms stays 5 ms.
    const auto sleep = looked ? progress.sleep(now) : std::min<SteadyClock::duration>(progress.sleep(now), LOCK_RETRY);
    co_await wait_for_change(count, changes, sleep);
    if (gone(co_await asio::this_coro::cancellation_state)) co_return std::nullopt;
  }
}

// Copies just the listed keys for the log line, so {"until": "appears", "text": "Hi"} is shown as
// {"text":"Hi"}. Dumping as JSON escapes line breaks in a text, which keeps the entry on one line.
std::string filter_text(const json& body) {
  json shown = json::object();
  for (const char* key : {"text", "type", "id", "visible", "quiet_ms"}) {
    if (const auto it = body.find(key); it != body.end()) shown[key] = *it;
  }
  return shown.dump();
}

}  // namespace

void register_scene_query_routes(http::Router& router, ServerContext& ctx, TexturePictures& pictures, HudMemo& memo) {
  AppState& app = ctx.app;
  const Placing placing{pictures, memo};

  router.add_worker("GET", "/api/scene/objects", [&app, placing](Request& request) {
    json values = json::object();
    // The query is repacked as JSON for read_filter, and each value arrives as text: visible=true
    // becomes the string "true".
    for (const auto& [key, value] : request.query) values[key] = value;
    const auto filter = scene_query::read_filter(values);
    if (const auto* error = std::get_if<std::string>(&filter)) return Response::detail(*error, 422);
    const auto found = find_scene_objects(app, placing.pictures, placing.memo, std::get<scene_query::ObjectFilter>(filter));
    if (!found) return Response::detail(SCENE_BUSY, 503);
    return Response::json_in_order({{"objects", scene_query::found_json(*found)}});
  });

  router.add(
      "POST", "/api/wait",
      [&ctx, placing](Request& request) -> asio::awaitable<Response> {
        const auto wait = scene_query::read_wait_request(request.json);
        if (const auto* error = std::get_if<std::string>(&wait)) co_return Response::detail(*error, 422);
        const WaitRequest& asked = std::get<WaitRequest>(wait);
        // Put together before the wait, so that both possible endings are logged with the same
        // description.
        const std::string what = fmt::format("{} {}", wait_name(asked.until), filter_text(request.json));
        const auto started = SteadyClock::now();
        auto reply = co_await run_wait(ctx, placing, asked);
        const int64_t took = whole_ms(SteadyClock::now() - started);
        // No reply means the wait was cancelled. The handler still has to return a response, and
        // 499 marks it as closed by the client.
        if (!reply) {
          ctx.app.log(fmt::format("WAIT: {} ended after {} ms: the client went away", what, took));
          co_return Response::detail("Client Closed Request", 499);
        }
        ctx.app.log(fmt::format("WAIT: {} {} after {} ms", what, reply->status == 200 ? "met" : "timed out", took));
        co_return std::move(*reply);
      },
      http::RouteOptions{.json_object_body = true, .ends_with_client = true});
}

}  // namespace ostrelws
