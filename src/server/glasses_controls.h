#pragma once
// The wearer's side of the hardware: battery, power button, display, power, ambient light,
// and what the phone is told about each change.
#include <cstdint>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "server/server_context.h"

namespace ostrelws {

// Brightness 1..255 for an ambient light level and the phone's gain.
int _compute_auto_brightness_from_ambient(double lux, double gain);

struct BatteryState {
  int level;
  bool charging;
};
// Either value may be absent (or null). A level that is not a number or a whole-number text
// throws std::invalid_argument and changes nothing.
boost::asio::awaitable<BatteryState> _apply_battery(ServerContext& ctx, const nlohmann::json* level,
                                                    const nlohmann::json* charging);
// Number of phones reached.
boost::asio::awaitable<int> _apply_power_button(ServerContext& ctx, bool pressed);
boost::asio::awaitable<bool> _apply_display_state(ServerContext& ctx, bool on);
boost::asio::awaitable<bool> _apply_display_broadcast(ServerContext& ctx);
// Stores the clamped value (also in the settings) and returns it.
boost::asio::awaitable<double> _apply_ambient(AppState& app, double lux);
boost::asio::awaitable<void> _broadcast_ambient_and_auto_brightness(ServerContext& ctx, bool send_ambient);
boost::asio::awaitable<void> _broadcast_system_power(ServerContext& ctx, uint32_t system_on_state);
// Stores the head orientation and tells the phones, when the phone has the sensor on.
// POST /eyetracker: stores the gaze point (clamped to the display) and a blink, and sends
// the gaze at once; ignored while the phone has the eye tracker off.
boost::asio::awaitable<nlohmann::json> _apply_eye_tracker(ServerContext& ctx, std::optional<double> x,
                                                          std::optional<double> y, bool blink);
boost::asio::awaitable<nlohmann::json> _apply_quaternion(ServerContext& ctx, double x, double y, double z, double w);
// Clears the scene and drops every phone; connections are refused until power on.
boost::asio::awaitable<void> power_off(ServerContext& ctx);

}  // namespace ostrelws
