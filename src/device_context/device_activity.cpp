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

void DeviceActivity::orientation_started(const void* stream, double hz) {
  std::lock_guard lock(mutex_);
  orientation_stream_ = stream;
  state_.orientation_hz = hz;
}

void DeviceActivity::orientation_stopped(const void* stream) {
  std::lock_guard lock(mutex_);
  if (stream != orientation_stream_) return;
  orientation_stream_ = nullptr;
  state_.orientation_hz = 0.0;
}

void DeviceActivity::gaze_started(const void* stream, double hz) {
  std::lock_guard lock(mutex_);
  gaze_stream_ = stream;
  state_.gaze_hz = hz;
}

void DeviceActivity::gaze_stopped(const void* stream) {
  std::lock_guard lock(mutex_);
  if (stream != gaze_stream_) return;
  gaze_stream_ = nullptr;
  state_.gaze_hz = 0.0;
}

DeviceActivityView DeviceActivity::view() const {
  std::lock_guard lock(mutex_);
  return state_;
}

}  // namespace ostrelws
