/*
 * Copies environment variables into the device settings: the camera values go through the parsers
 * of the camera code, and the auto exposure line count through a helper here that logs a rejected
 * text and falls back to its default.
 */
#include "server/device_environment.h"

#include <cstdlib>

#include <fmt/format.h>

#include "camera/camera_device.h"
#include "camera/camera_source.h"
#include "camera/exposure.h"
#include "base/debug_log.h"

namespace ostrelws {

namespace {

constexpr const char* AUTO_EXPOSURE_LINES_VARIABLE = "GLASSES_SIM_CAM_AUTO_EXPOSURE_LINES";

int auto_exposure_ref_lines(DebugLog& log, const char* raw) {
  // Tested as an optional, so the fallback depends on whether parsing worked and not on the
  // number.
  if (const std::optional<int> lines = parse_auto_exposure_lines(raw)) return *lines;
  log(fmt::format("{} '{}' is not a positive whole number; using {}", AUTO_EXPOSURE_LINES_VARIABLE, raw,
                  DEFAULT_AUTO_EXPOSURE_REF_LINES));
  return DEFAULT_AUTO_EXPOSURE_REF_LINES;
}

}  // namespace

void read_device_environment(DebugLog& log, DeviceSettings& settings) {
  settings.camera_index = camera_index_from(std::getenv("GLASSES_SIM_CAMERA_INDEX"));
  settings.camera_max_fps = camera_max_fps_from(std::getenv("GLASSES_SIM_CAM_MAX_FPS"));
  settings.auto_exposure_ref_lines = auto_exposure_ref_lines(log, std::getenv(AUTO_EXPOSURE_LINES_VARIABLE));
  // An unset variable leaves native_lib_dir as the caller had it.
  if (const char* dir = std::getenv("OSTRELWS_NATIVE_LIB_DIR")) settings.native_lib_dir = dir;
}

}  // namespace ostrelws
