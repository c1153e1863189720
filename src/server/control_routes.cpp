/*
 * Turns the dashboard's HTTP requests into calls on the simulated glasses and answers with JSON.
 * The handlers check and convert the request values, then pass them to the _apply functions, which
 * change the scene and tell the phones; power on and the state summary work on the scene directly.
 * Handlers that call locked() first answer 409 in viewer mode and change nothing. The scene lock
 * is held only for short reads and writes and is released before a co_await.
 */
#include "server/control_routes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "app/json_values.h"
#include "protocol/packets.h"
#include "scene/scene.h"
#include "server/glasses_controls.h"
#include "server/phone_link.h"
#include "viewer/snapshot_status.h"
#include "recording/command_logger.h"

namespace ostrelws {

namespace asio = boost::asio;
using http::Request;
using http::Response;
using nlohmann::json;

namespace {

// While a real pair of glasses drives the viewer, the manual controls stay off.
std::optional<Response> locked(const AppState& app) {
  // Empty means the request may go on; otherwise the caller returns this answer at once, before it
  // reads values or changes state.
  if (!app.viewer.viewer_mode) return std::nullopt;
  return Response::json({{"status", "locked"}, {"reason", "viewer_mode"}}, 409);
}

// Null means the key is absent. A key given as JSON null still yields a pointer, so callers can
// tell the two apart.
const json* field(const Request& req, const char* key) {
  const auto it = req.json.find(key);
  return it == req.json.end() ? nullptr : &*it;
}

// Like float() on a request value: booleans count as 0 and 1.
std::optional<double> to_number(const json* v) {
  if (!v) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>() ? 1.0 : 0.0;
  return json_real(*v);
}

// A missing value takes its default; a value that is no number makes the whole reading invalid.
std::optional<std::array<double, 4>> quaternion_of(const Request& req) {
  // The defaults form the identity rotation, so an empty body puts the head straight. {"z": 0.5}
  // gives (0, 0, 0.5, 1); the values are not normalised here.
  std::array<double, 4> q{0.0, 0.0, 0.0, 1.0};
  const char* keys[] = {"x", "y", "z", "w"};
  for (std::size_t i = 0; i < q.size(); ++i) {
    const json* value = field(req, keys[i]);
    if (value == nullptr) continue;
    const auto number = to_number(value);
    if (!number) return std::nullopt;
    q[i] = *number;
  }
  return q;
}

std::optional<int> to_int(const std::string& text) {
  int v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up: "12" gives 12, but "12x" stops at the x and is refused. Empty
  // text, a leading space, a plus sign and a number too big for int are refused as well.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

void register_control_routes(http::Router& router, ServerContext& ctx) {
  AppState& app = ctx.app;
  const http::RouteOptions json_body{.json_object_body = true};

  router.add(
      "POST", "/battery",
      [&app, &ctx](Request& req) -> asio::awaitable<Response> {
        if (auto r = locked(app)) co_return *r;
        const auto state = co_await _apply_battery(ctx, field(req, "level"), field(req, "charging"));
        co_return Response::json({{"status", "ok"}, {"level", state.level}, {"charging", state.charging}});
      },
      json_body);

  router.add(
      "POST", "/power_button",
      [&app, &ctx](Request& req) -> asio::awaitable<Response> {
        if (auto r = locked(app)) co_return *r;
        const json* pressed_value = field(req, "pressed");
        // A request without "pressed" counts as a press; a release has to be sent explicitly.
        const bool pressed = pressed_value ? json_truthy(*pressed_value) : true;
        const int delivered = co_await _apply_power_button(ctx, pressed);
        co_return Response::json({{"status", "ok"}, {"pressed", pressed}, {"delivered_to", delivered}});
      },
      json_body);

  router.add("POST", "/screen_toggle", [&app, &ctx](Request&) -> asio::awaitable<Response> {
    if (auto r = locked(app)) co_return *r;
    // The wanted state is worked out under the lock and applied after it is released, because
    // _apply_display_state takes the same lock itself.
    bool on = false;
    {
      std::lock_guard lock(app.scene.lock);
      on = !app.scene.device.display_on;
    }
    const bool display_on = co_await _apply_display_state(ctx, on);
    co_return Response::json({{"status", "ok"}, {"display_on", display_on}});
  });

  // Works in viewer mode too, as do power on, the state summary, the eye tracker and raw input:
  // none of them asks locked().
  router.add("POST", "/power_off", [&ctx](Request&) -> asio::awaitable<Response> {
    co_await power_off(ctx);
    co_return Response::status_ok();
  });

  router.add("POST", "/power_on", [&app](Request&) -> asio::awaitable<Response> {
    // The lock may last to the end of this handler because nothing is awaited while it is held.
    std::lock_guard lock(app.scene.lock);
    app.scene.device.powered_on = true;
    app.scene.device.display_on = true;
    co_return Response::status_ok();
  });

  router.add("GET", "/sim_state", [&app](Request&) -> asio::awaitable<Response> {
    std::lock_guard lock(app.scene.lock.for_reading);
    // The page's stats of the controls, in the sorted key order this document always had.
    co_return Response::json(json(stats_object(read_status_values(app), StatsSet::sim_state)));
  });

  router.add(
      "POST", "/ambient",
      [&app, &ctx](Request& req) -> asio::awaitable<Response> {
        if (auto r = locked(app)) co_return *r;
        const auto lux = to_number(field(req, "ambientLux"));
        // NaN has to be stopped here: std::clamp in _apply_ambient would let it through into the
        // scene and the settings.
        if (!lux || std::isnan(*lux)) co_return Response::status_error("Invalid ambientLux");
        const double applied = co_await _apply_ambient(app, *lux);
        // Must follow _apply_ambient, since it reads the light level back from the scene to work
        // out the brightness and the event.
        co_await _broadcast_ambient_and_auto_brightness(ctx, true);
        bool auto_on = false;
        int brightness = 0;
        {
          // Read again after the broadcast, which may have changed the brightness; with auto
          // brightness off this is the value set before.
          std::lock_guard lock(app.scene.lock);
          auto_on = app.scene.device.auto_brightness_enabled;
          brightness = app.scene.device.brightness;
        }
        // ambientLux is the clamped value, so a request for 50000 is answered with 40000.
        co_return Response::json(
            {{"status", "ok"}, {"ambientLux", applied}, {"autoBrightnessEnabled", auto_on}, {"brightness", brightness}});
      },
      json_body);

  router.add(
      "POST", "/sensors",
      [&app, &ctx](Request& req) -> asio::awaitable<Response> {
        if (auto r = locked(app)) co_return *r;
        const auto q = quaternion_of(req);
        if (!q) co_return Response::status_error("Invalid quaternion");
        co_return Response::json(co_await _apply_quaternion(ctx, (*q)[0], (*q)[1], (*q)[2], (*q)[3]));
      },
      json_body);

  // Not locked in viewer mode: the gaze click works while a phone mirrors the glasses.
  router.add(
      "POST", "/eyetracker",
      [&ctx](Request& req) -> asio::awaitable<Response> {
        const json* x = field(req, "x");
        const json* y = field(req, "y");
        const auto gx = to_number(x);
        const auto gy = to_number(y);
        // An absent coordinate is fine and keeps its last value, while one that is present but no
        // number is an error. {"x": 10} moves only x; {"x": 10, "y": "up"} changes nothing.
        if ((x && !gx) || (y && !gy)) co_return Response::status_error("Invalid gaze point");
        const json* blink = field(req, "blink");
        co_return Response::json(co_await _apply_eye_tracker(ctx, gx, gy, blink && json_truthy(*blink)));
      },
      json_body);

  router.add(
      "POST", "/input",
      [&ctx](Request& req) -> asio::awaitable<Response> {
        // at() needs both keys to be there; required_query in the route options below names them.
        const auto dev = to_int(req.query.at("dev"));
        const auto event = to_int(req.query.at("event"));
        if (!dev || !event) co_return Response::json({{"detail", "dev and event must be integers"}}, 422);
        const int delivered =
            co_await broadcast_to_phones(ctx, make_in_input_event(ctx.app.log, *dev & 0xFF, *event, true));
        co_return Response::json({{"status", "ok"}, {"delivered_to", delivered}});
      },
      http::RouteOptions{.required_query = {"dev", "event"}});
}

}  // namespace ostrelws
