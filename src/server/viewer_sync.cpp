/*
 * Applies control messages from viewer pages to the simulated glasses and keeps count of the
 * connected viewers. Each socket's coroutine receives a text message, decodes it and applies it
 * before it receives the next, so one page's changes take effect in order. A message that cannot
 * be applied is logged and the connection goes on. viewer_mode is derived from the count, so every
 * _viewer_enter needs exactly one _viewer_exit, also when serving ends in an exception.
 */
#include "server/viewer_sync.h"

#include <exception>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/json_values.h"
#include "http/websocket.h"
#include "base/debug_log.h"
#include "protocol/viewer_sync_message.h"
#include "server/glasses_controls.h"

namespace ostrelws {

namespace asio = boost::asio;
using nlohmann::json;

namespace {

// An absent key or null gives the fallback, and true or false counts as 1 or 0. A value json_real
// cannot read throws, so the whole message is logged by serve_viewer_sync and not applied.
double real_or(const json& message, const char* key, double fallback) {
  const auto it = message.find(key);
  if (it == message.end() || it->is_null()) return fallback;
  if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
  const auto value = json_real(*it);
  if (!value) throw std::invalid_argument(fmt::format("{} is not a number", key));
  return *value;
}

// Unlike in real_or, an explicit null does not give the fallback here; it goes to json_truthy like
// other values.
bool flag_or(const json& message, const char* key, bool fallback) {
  const auto it = message.find(key);
  return it == message.end() ? fallback : json_truthy(*it);
}

// Null marks a field that was not sent. The pointer leads into message, which the caller keeps
// alive across the await.
const json* optional_field(const json& message, const char* key) {
  const auto it = message.find(key);
  return it == message.end() ? nullptr : &*it;
}

asio::awaitable<void> apply_sync_message(ServerContext& ctx, const ViewerSyncMessage& sync) {
  const json& message = sync.fields;
  switch (sync.kind) {
    case ViewerSyncKind::Battery:
      co_await _apply_battery(ctx, optional_field(message, "level"), optional_field(message, "charging"));
      break;
    case ViewerSyncKind::Ambient:
      co_await _apply_ambient(ctx.app, real_or(message, "lux", 0.0));
      co_await _broadcast_ambient_and_auto_brightness(ctx, true);
      break;
    case ViewerSyncKind::PowerButton:
      co_await _apply_power_button(ctx, flag_or(message, "pressed", false));
      break;
    case ViewerSyncKind::Quaternion:
      // Components left out default to (0, 0, 0, 1), the identity rotation.
      co_await _apply_quaternion(ctx, real_or(message, "x", 0.0), real_or(message, "y", 0.0), real_or(message, "z", 0.0),
                                 real_or(message, "w", 1.0));
      break;
    case ViewerSyncKind::Display:
      co_await _apply_display_state(ctx, flag_or(message, "on", true));
      break;
    case ViewerSyncKind::Unknown:
      ctx.app.log(fmt::format("VIEWER_SYNC: unknown type ignored: '{}'", sync.type));
      break;
    // Hello changes nothing, and serve_viewer_sync filters out Ignored before calling.
    case ViewerSyncKind::Hello:
    case ViewerSyncKind::Ignored:
      break;
  }
}

asio::awaitable<void> serve_viewer_sync(ServerContext& ctx, std::shared_ptr<http::WebSocket> ws) {
  for (;;) {
    const auto message = co_await ws->receive();
    if (message.kind == http::WebSocket::Message::Kind::Closed) break;
    if (message.kind != http::WebSocket::Message::Kind::Text) continue;
    const ViewerSyncMessage sync = decode_viewer_sync_message(message.data);
    if (sync.kind == ViewerSyncKind::Ignored) {
      ctx.app.log(fmt::format("VIEWER_SYNC: {}", sync.problem));
      continue;
    }
    // Caught inside the loop, so one bad message does not end the connection.
    try {
      co_await apply_sync_message(ctx, sync);
    } catch (const std::exception& e) {
      ctx.app.log(fmt::format("VIEWER_SYNC: error applying '{}': {}", sync.type, e.what()));
    }
  }
}

// A camera or microphone stream the phone started before the viewer came ends now, not
// at its next frame.
void _stop_local_emulated_devices(AppState& app) {
  const LocalDeviceStops& stops = app.viewer.local_stops;
  // Either hook may be unset, so each is tested before the call.
  if (stops.local_cam_stop) stops.local_cam_stop();
  if (stops.local_mic_stop) stops.local_mic_stop();
}

}  // namespace

void _viewer_enter(AppState& app, std::string_view reason) {
  ++app.viewer.viewer_client_count;
  app.viewer.viewer_mode = app.viewer.viewer_client_count > 0;
  _stop_local_emulated_devices(app);
  app.log(fmt::format("VIEWER_MODE: ON ({}) clients={}", reason, app.viewer.viewer_client_count));
}

// The floor keeps a surplus exit from going to -1, which would make the next enter count as 0 and
// leave the mode off. With two viewers, one exit leaves a count of 1 and the mode on.
void _viewer_exit(AppState& app, std::string_view reason) {
  app.viewer.viewer_client_count = std::max(0, app.viewer.viewer_client_count - 1);
  app.viewer.viewer_mode = app.viewer.viewer_client_count > 0;
  app.log(fmt::format("VIEWER_MODE: {} ({}) clients={}", app.viewer.viewer_mode ? "ON" : "OFF", reason, app.viewer.viewer_client_count));
}

void register_viewer_sync(http::Router& router, ServerContext& ctx) {
  router.add_websocket("/viewer_sync", [&ctx](std::shared_ptr<http::WebSocket> ws, http::Request&) -> asio::awaitable<void> {
    _viewer_enter(ctx.app, "viewer_sync connect");
    try {
      co_await serve_viewer_sync(ctx, std::move(ws));
    } catch (...) {
      // The count must also drop when serving throws, or the lost viewer would keep the mode on.
      // The exception then goes on to the caller.
      _viewer_exit(ctx.app, "viewer_sync disconnect");
      throw;
    }
    _viewer_exit(ctx.app, "viewer_sync disconnect");
  });
}

}  // namespace ostrelws
