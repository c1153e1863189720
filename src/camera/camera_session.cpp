/*
 * Keeps a stream's request and quality consistent: start_stream sets both from the first request,
 * update_live moves the crop and exposure afterwards, and next_quality answers from the controller
 * or the fixed quality.
 */
#include "camera/camera_session.h"

#include <algorithm>

namespace ostrelws {

SnapRequest clamp_crop_to_sensor(SnapRequest request) {
  // The last position on the crop grid that keeps the whole crop on the sensor.
  const auto last = [](int sensor, int size) { return std::max(0, (sensor - size) / CROP_STEP * CROP_STEP); };
  request.x = std::clamp(request.x, 0, last(SENSOR_WIDTH, request.w));
  request.y = std::clamp(request.y, 0, last(SENSOR_HEIGHT, request.h));
  return request;
}

void CameraSession::start_stream(const SnapRequest& first) {
  request = first;
  stream_quality = first.quality();
  // Dropped first, so a stream without a bitrate does not inherit the previous controller.
  controller.reset();
  if (first.is_bitrate) controller.emplace(first.bitrate_bytes_per_sec(), first.quality());
}

void CameraSession::update_live(const SnapRequest& live) {
  if (!request) {
    request = live;
    return;
  }
  request->x = live.x;
  request->y = live.y;
  request->exposure = live.exposure;
  request->gain = live.gain;
  // Clamped against the kept width and height, since the live request's own size is ignored.
  request = clamp_crop_to_sensor(*request);
}

int CameraSession::next_quality(double now_ms) {
  return controller ? controller->quality_for_next_frame(now_ms) : stream_quality;
}

}  // namespace ostrelws
