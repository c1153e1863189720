#include "device_context/device_activity.h"

#include <utility>

namespace ostrelws {

void DeviceActivity::camera_mode(std::string mode) {
  std::lock_guard lock(mutex_);
  const bool synthetic = state_.camera.synthetic;
  state_.camera = CameraActivity{};
  state_.camera.mode = std::move(mode);
  state_.camera.synthetic = synthetic;
}

void DeviceActivity::camera_picture(bool synthetic) {
  std::lock_guard lock(mutex_);
  state_.camera.synthetic = synthetic;
}

void DeviceActivity::camera_frame_sent(int64_t bytes, int quality) {
  std::lock_guard lock(mutex_);
  ++state_.camera.frames_sent;
  state_.camera.last_frame_bytes = bytes;
  state_.camera.last_quality = quality;
}

void DeviceActivity::camera_frame_dropped() {
  std::lock_guard lock(mutex_);
  ++state_.camera.dropped_frames;
}

void DeviceActivity::orientation_rate(double hz) {
  std::lock_guard lock(mutex_);
  state_.orientation_hz = hz;
}

void DeviceActivity::gaze_rate(double hz) {
  std::lock_guard lock(mutex_);
  state_.gaze_hz = hz;
}

DeviceActivityView DeviceActivity::view() const {
  std::lock_guard lock(mutex_);
  return state_;
}

}  // namespace ostrelws
