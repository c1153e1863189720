#pragma once
// The glasses' frame buffer: an encoded frame larger than this is dropped, not sent.
#include "protocol/camera_request.h"

namespace ostrelws {

inline constexpr int STREAM_MAX_FRAME_BYTES = 204800;
inline constexpr int PHOTO_MAX_FRAME_BYTES = 409600;

inline int max_frame_bytes(const CamMode& mode) {
  return mode.stream ? STREAM_MAX_FRAME_BYTES : PHOTO_MAX_FRAME_BYTES;
}

}  // namespace ostrelws
