#pragma once
// What the glasses report about themselves, derived from their device state. Callers hold
// the scene lock.
#include <cstdint>

#include "base/bytes.h"
#include "protocol/packets.h"

namespace ostrelws {

struct DeviceState;

// Bitmask of switched-on devices reported in SYSTEM_STATUS and SYSTEM_POWER.
uint32_t _get_sys_on_state(const DeviceState& state);

// The narrower mask of the display broadcast: camera, microphones, orientation and
// auto-brightness when enabled, touch, proximity and on-face always, display while on.
uint32_t display_broadcast_mask(const DeviceState& state);

// SYSTEM_STATUS fields from the reported version, serial and battery, with the given mask.
SystemStatusFields system_status_fields(const DeviceState& state, uint32_t system_on_state);

// A SYSTEM_STATUS of the current state.
Bytes make_current_system_status(const DeviceState& state);

// Display brightness in percent as SYSTEM_POWER reports it; 0 while the display is off.
int system_power_brightness(const DeviceState& state);

}  // namespace ostrelws
