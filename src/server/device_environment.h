#pragma once
// The emulated devices' settings that come from the environment, read once at start.
#include "device_context/device_settings.h"

namespace ostrelws {

class DebugLog;

// GLASSES_SIM_CAMERA_INDEX, GLASSES_SIM_CAM_MAX_FPS, GLASSES_SIM_CAM_AUTO_EXPOSURE_LINES and
// OSTRELWS_NATIVE_LIB_DIR. A value that does not parse is written to `log` and the default
// used: a camera setting never stops the simulator.
void read_device_environment(DebugLog& log, DeviceSettings& settings);

}  // namespace ostrelws
