#pragma once
// The eight 32-bit words that travel with each encoded frame. Word layout (little-endian
// bytes):
//   0-3   timeMs   wall-clock ms since 1970, low 32 bits
//   4-7   ambient (u16) | speed (u16) << 16, both 0
//   8-11  expo (u16) | (again (13 bits) | flags (3 bits, 0) << 13) << 16
//   12-27 head quaternion x, y, z, w as float32
//   28-31 cx (u16) | cy (u16) << 16: the crop's top-left corner on the sensor
#include <array>
#include <cstdint>

#include "camera/exposure.h"
#include "protocol/camera_request.h"
#include "base/util.h"
#include "scene/projection_math.h"

namespace ostrelws {

using FrameMetadata = std::array<uint32_t, 8>;

FrameMetadata frame_metadata(const CamMode& mode, const SnapRequest& request, const Quaternion& quat,
                             double now_ms = wall_time_s() * 1000.0,
                             int auto_exposure_ref_lines = DEFAULT_AUTO_EXPOSURE_REF_LINES);

}  // namespace ostrelws
