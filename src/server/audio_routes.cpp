/*
 * Registers the routes that read and change the microphone gain and the echo settings. The gain
 * lives in the scene and is accessed under its lock, and a change is also passed to the settings
 * store. The echo settings are loaded and assigned one by one without that lock, so an answer may
 * mix values from two overlapping requests.
 */
#include "server/audio_routes.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "app/json_values.h"
#include "app/settings_store.h"
#include "base/debug_log.h"
#include "scene/scene.h"
#include "server/settings_calls.h"

namespace ostrelws {

namespace asio = boost::asio;
using http::Request;
using http::Response;
using nlohmann::ordered_json;

namespace {

// Gives nothing for a missing key. The callers differ on that: /mic_gain answers an error, while
// /echo_mode leaves the setting as it is.
std::optional<double> number_field(const Request& req, const char* key) {
  const auto it = req.json.find(key);
  if (it == req.json.end()) return std::nullopt;
  return json_real(*it);
}

// The three echo fields, after `status` and `error` when given.
ordered_json echo_state(const DeviceSettings& d, ordered_json head = ordered_json::object()) {
  head["echoMode"] = std::string(echo_mode_name(d.echo_mode));
  head["aecDelayMs"] = d.aec_delay_ms.load();
  head["aecStrength"] = d.aec_strength.load();
  return head;
}

}  // namespace

void register_audio_routes(http::Router& router, ServerContext& ctx) {
  // The handlers keep a reference to this state, so it must outlive the router.
  AppState& app = ctx.app;
  const http::RouteOptions json_body{.json_object_body = true};

  router.add("GET", "/mic_gain", [&app](Request&) -> asio::awaitable<Response> {
    std::lock_guard lock(app.scene.lock);
    co_return Response::json_in_order({{"micGain", app.scene.device.mic_gain}});
  });

  router.add(
      "POST", "/mic_gain",
      [&app](Request& req) -> asio::awaitable<Response> {
        const auto asked = number_field(req, "micGain");
        if (!asked) co_return Response::status_error("Invalid micGain");
        // Out-of-range gains are pulled to the nearest limit, not refused: -1 becomes 0. The
        // clamped value is the one stored, saved and answered.
        const double gain = std::clamp(*asked, 0.0, MIC_GAIN_MAX);
        {
          // This scope ends before the co_await below, so the scene is not locked while the
          // settings are being saved.
          std::lock_guard lock(app.scene.lock);
          app.scene.device.mic_gain = gain;
        }
        co_await persisted(app.settings_store, {.mic_gain = gain});
        co_return Response::json_in_order({{"status", "ok"}, {"micGain", gain}});
      },
      json_body);

  router.add("GET", "/echo_mode", [&app](Request&) -> asio::awaitable<Response> {
    co_return Response::json_in_order(echo_state(app.devices));
  });

  router.add(
      "POST", "/echo_mode",
      [&app](Request& req) -> asio::awaitable<Response> {
        DeviceSettings& d = app.devices;
        // Delay and strength are applied before the mode is looked at. A request with an unknown
        // mode therefore still changes them, and its error answer shows the new values.
        if (const auto delay = number_field(req, "delayMs")) d.aec_delay_ms = std::clamp(*delay, 0.0, AEC_DELAY_MAX_MS);
        if (const auto strength = number_field(req, "strength")) {
          d.aec_strength = std::clamp(*strength, AEC_STRENGTH_MIN, AEC_STRENGTH_MAX);
        }
        const auto mode_it = req.json.find("mode");
        // Without a mode the current one stays and the answer is ok; a mode that is not a string
        // is refused like an unknown name.
        if (mode_it != req.json.end()) {
          const auto mode = mode_it->is_string() ? parse_echo_mode(mode_it->get<std::string>()) : std::nullopt;
          if (!mode) {
            co_return Response::json_in_order(
                echo_state(d, {{"status", "error"}, {"error", "mode must be off|gate|aec"}}));
          }
          d.echo_mode = *mode;
          app.log(fmt::format("ECHO_MODE set -> {} (delayMs={:.0f} strength={:.1f})", echo_mode_name(*mode),
                              d.aec_delay_ms.load(), d.aec_strength.load()));
        }
        co_return Response::json_in_order(echo_state(d, {{"status", "ok"}}));
      },
      json_body);
}

}  // namespace ostrelws
