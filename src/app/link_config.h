#pragma once
// Phone-link settings taken from the environment once at start.
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrelws {

inline constexpr double DEFAULT_BLE_BYTES_PER_SEC = 102400.0;

struct LinkConfig {
  double ble_bytes_per_sec;  // 0: pacing off
  // Never written to a log line.
  std::string auth_token;
  // No token was configured: this one is random and printed once at start for the user.
  bool auth_token_generated;
  // Seeds the link model's retransmissions and stalls and the random link-loss drills.
  std::uint64_t link_seed = 1;
};

// GLASSES_SIM_BLE_BYTES_PER_SEC: unset -> 102400, empty or blank -> 0, anything but a
// whole number -> std::invalid_argument. GLASSES_SIM_AUTH_TOKEN: unset or empty -> a
// random URL-safe token of 256 bits.
LinkConfig read_link_config();

// Constant time in the content: the time depends on the lengths only, never on where the
// tokens differ.
bool tokens_equal(std::string_view expected, std::string_view presented);

}  // namespace ostrelws
