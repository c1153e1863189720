/*
 * Applies changes of the simulated hardware to the scene and reports them to the connected phones.
 * The usual path is to change the device under the scene lock, copy what the packets need, release
 * the lock, and only then await the settings store or the broadcasts. Display changes run through
 * _apply_display_broadcast, which reads the state back from the scene, so the scene must be
 * updated first; the ambient functions depend on the same order.
 */
#include "server/glasses_controls.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/json_values.h"
#include "app/settings_store.h"
#include "protocol/packets.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "scene/system_state.h"
#include "sensors/sensor_streams.h"
#include "server/phone_link.h"
#include "server/settings_calls.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

constexpr double MAX_LUX = 40000.0;

// Like int() on a request value: booleans count as 0 and 1.
int to_level(const nlohmann::json& v) {
  const auto n = v.is_boolean() ? std::optional<double>(v.get<bool>() ? 1 : 0) : json_whole(v);
  if (!n) throw std::invalid_argument("battery level must be a whole number");
  // Clamped while still a double, so a huge number cannot overflow the int: 150 becomes 100 and -3
  // becomes 0.
  return static_cast<int>(std::clamp(*n, 0.0, 100.0));
}

}  // namespace

// The light level counts on a logarithmic scale, norm running from 0 in the dark to 1 at MAX_LUX.
// With gain 120, 0 lux gives 54, 199 lux is about half way and gives 134, and 40000 lux gives 54 +
// 66 + 95 = 215. NaN is replaced first, since std::clamp would pass it on.
int _compute_auto_brightness_from_ambient(double lux, double gain) {
  const double a = std::isnan(lux) ? 0.0 : std::clamp(lux, 0.0, MAX_LUX);
  const double g = std::isnan(gain) ? 120.0 : std::clamp(std::trunc(gain), 0.0, 255.0);
  const double norm = std::log1p(a) / std::log1p(MAX_LUX);
  const double target = std::nearbyint(g * 0.45 + norm * g * 0.55 + norm * 95.0);
  // The floor of 1 keeps the result above zero even for gain 0 in the dark; gain 255 in full light
  // would reach 350 and is cut to 255.
  return static_cast<int>(std::clamp(target, 1.0, 255.0));
}

asio::awaitable<BatteryState> _apply_battery(ServerContext& ctx, const nlohmann::json* level,
                                             const nlohmann::json* charging) {
  AppState& app = ctx.app;
  Scene& scene = app.scene;
  const bool has_level = level && !level->is_null();
  const bool has_charging = charging && !charging->is_null();
  // Converted before the lock and before any change, so a bad level throws while the charging flag
  // is still untouched.
  const std::optional<int> new_level =
      has_level ? std::optional<int>(to_level(*level)) : std::nullopt;
  BatteryState state{};
  Bytes status;
  {
    std::lock_guard lock(scene.lock);
    if (new_level) scene.device.battery_level = *new_level;
    if (has_charging) scene.device.battery_charging = json_truthy(*charging);
    // Holds both values, including one the request did not name, and is read under the same lock
    // as the status packet so the two agree.
    state = {scene.device.battery_level, scene.device.battery_charging};
    status = make_current_system_status(scene.device);
  }
  // Only the values given in the request are set here; the others stay unset in the change handed
  // to the store.
  SimSettings changed;
  if (new_level) changed.battery_level = state.level;
  if (has_charging) changed.battery_charging = state.charging;
  co_await persisted(app.settings_store, changed);
  co_await broadcast_to_phones(ctx, std::move(status));
  co_return state;
}

asio::awaitable<int> _apply_power_button(ServerContext& ctx, bool pressed) {
  co_return co_await broadcast_to_phones(ctx, make_in_input_event(ctx.app.log, DEV_TYPE_POWER_BTN, 0, pressed));
}

asio::awaitable<nlohmann::json> _apply_quaternion(ServerContext& ctx, double x, double y, double z, double w) {
  AppState& app = ctx.app;
  {
    std::lock_guard lock(app.scene.lock);
    // With the sensor off the reading is dropped, not kept for later: sim_quat stays as it was.
    if (app.scene.device.enabled_devices.count(DEV_TYPE_QUAT) == 0) {
      co_return nlohmann::json{{"status", "ignored"}, {"reason", "disabled"}};
    }
    app.scene.device.sim_quat = {x, y, z, w};
  }
  const int delivered = co_await broadcast_to_phones(ctx, orientation_event({x, y, z, w}, wall_time_s()));
  co_return nlohmann::json{{"status", "ok"}, {"delivered_to", delivered}};
}

asio::awaitable<nlohmann::json> _apply_eye_tracker(ServerContext& ctx, std::optional<double> x, std::optional<double> y,
                                                   bool blink) {
  Scene& scene = ctx.app.scene;
  std::array<double, 2> gaze{};
  {
    std::lock_guard lock(scene.lock);
    if (scene.device.enabled_devices.count(DEV_TYPE_EYETRACKER) == 0) {
      co_return nlohmann::json{{"status", "ignored"}, {"reason", "disabled"}};
    }
    // A missing coordinate keeps its last value, and the result is held to the display: x = -5
    // becomes 0. The clamped pair is both stored and sent.
    gaze = {std::clamp(x.value_or(scene.device.sim_eye_gaze[0]), 0.0, static_cast<double>(DISPLAY_WIDTH)),
            std::clamp(y.value_or(scene.device.sim_eye_gaze[1]), 0.0, static_cast<double>(DISPLAY_HEIGHT))};
    scene.device.sim_eye_gaze = gaze;
    // Stored as an end time, so nothing has to clear it. A request without a blink leaves a
    // running one alone.
    if (blink) scene.device.sim_eye_blink_until = wall_time_s() + BLINK_DURATION_S;
  }
  const int delivered = co_await broadcast_to_phones(ctx, gaze_event(gaze, wall_time_s()));
  co_return nlohmann::json{{"status", "ok"}, {"delivered_to", delivered}};
}

asio::awaitable<bool> _apply_display_state(ServerContext& ctx, bool on) {
  AppState& app = ctx.app;
  {
    std::lock_guard lock(app.scene.lock);
    app.scene.device.display_on = on;
  }
  co_return co_await _apply_display_broadcast(ctx);
}

asio::awaitable<bool> _apply_display_broadcast(ServerContext& ctx) {
  AppState& app = ctx.app;
  Scene& scene = app.scene;
  uint32_t mask = 0;
  bool display_on = false;
  Bytes status;
  {
    // The mask, the flag and the status are taken under one lock, so the status and the display
    // event below describe the same moment.
    std::lock_guard lock(scene.lock);
    mask = display_broadcast_mask(scene.device);
    display_on = scene.device.display_on;
    status = make_in_system_status(system_status_fields(scene.device, mask));
  }
  co_await _broadcast_system_power(ctx, mask);
  co_await broadcast_to_phones(ctx, std::move(status));
  co_await broadcast_to_phones(ctx, make_in_input_event(ctx.app.log, DEV_TYPE_DISPLAY, 0, display_on));
  co_return display_on;
}

asio::awaitable<void> _broadcast_system_power(ServerContext& ctx, uint32_t system_on_state) {
  AppState& app = ctx.app;
  bool display_on = false;
  {
    std::lock_guard lock(app.scene.lock);
    display_on = app.scene.device.display_on;
  }
  // The brightness here only tells on from off, as 100 or 0; it is not the device's brightness
  // setting.
  SystemPowerFields f;
  f.system_on_state = system_on_state;
  f.brightness = display_on ? 100 : 0;
  co_await broadcast_to_phones(ctx, make_in_system_power(f));
}

asio::awaitable<double> _apply_ambient(AppState& app, double lux) {
  const double applied = std::clamp(lux, 0.0, MAX_LUX);
  {
    std::lock_guard lock(app.scene.lock);
    app.scene.device.ambient_lux = applied;
  }
  co_await persisted(app.settings_store, {.ambient_lux = applied});
  // Returns the clamped value, which may differ from the request.
  co_return applied;
}

asio::awaitable<void> _broadcast_ambient_and_auto_brightness(ServerContext& ctx, bool send_ambient) {
  AppState& app = ctx.app;
  Scene& scene = app.scene;
  double lux = 0.0;
  {
    std::lock_guard lock(scene.lock);
    lux = scene.device.ambient_lux;
    // With auto brightness off, the brightness already set stays, but the ambient event can still
    // go out.
    if (scene.device.auto_brightness_enabled) {
      scene.device.brightness = _compute_auto_brightness_from_ambient(lux, scene.device.auto_brightness_gain.load());
    }
  }
  // With false only the brightness in the scene is brought up to date and nothing is sent.
  if (send_ambient) {
    // Keeps the low 24 bits of the millisecond clock, so the stamp starts again from 0 about every
    // 4 hours 40 minutes.
    const auto ms = static_cast<int64_t>(wall_time_s() * 1000.0) & 0xFFFFFF;
    co_await broadcast_to_phones(ctx, make_in_sensor_event(DEV_TYPE_AMBIENT, ms, lux, 0.0, 0.0));
  }
}

asio::awaitable<void> power_off(ServerContext& ctx) {
  AppState& app = ctx.app;
  {
    // The flags and the reset belong under one lock, so no other holder of it sees glasses that
    // are off but still show the old scene.
    std::lock_guard lock(app.scene.lock);
    app.scene.device.powered_on = false;
    app.scene.device.display_on = false;
    app.scene.phone_connected = false;
    app.scene.reset();
  }
  app.snapshot.invalidate();
  // Comes last: powered_on is already false when the phones are dropped, so one that reconnects at
  // once finds the glasses off.
  co_await _disconnect_all_phones(ctx);
}

}  // namespace ostrelws
