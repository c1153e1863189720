#pragma once
// What the emulated devices of a phone connection are handed of the application: the log
// they write to, the scene they read and write (under its lock), the clock, whether a paired
// phone mirrors real glasses (then the emulation stands down), their settings, where they
// report what they do, and where they publish the stops a viewer uses.
#include <atomic>

#include "device_context/device_activity.h"
#include "device_context/device_settings.h"
#include "base/clock.h"

namespace ostrelws {

class DebugLog;
class Scene;

struct DeviceContext {
  DebugLog& log;
  Scene& scene;
  const Clock& clock;  // stamps frames and events, paces the streams
  const std::atomic<bool>& viewer_mode;
  DeviceSettings& settings;
  DeviceActivity& activity;
  LocalDeviceStops& local_stops;
};

}  // namespace ostrelws
