#pragma once
// What the emulated devices are doing, for the dashboard's status panel: the camera's mode
// and frame counts, and the rates of the head-orientation and gaze streams. Device tasks
// write it from the event loop; status handlers read a copy from any thread.
#include <cstdint>
#include <mutex>
#include <string>

namespace ostrelws {

struct CameraActivity {
  std::string mode;  // empty while the camera is off
  int64_t frames_sent = 0;
  int64_t last_frame_bytes = 0;
  int last_quality = 0;
  int64_t dropped_frames = 0;
  bool synthetic = false;  // the last picture was the synthetic one (no webcam)
};

struct DeviceActivityView {
  CameraActivity camera;
  double orientation_hz = 0.0;  // 0: the stream is not running
  double gaze_hz = 0.0;
};

class DeviceActivity {
 public:
  // A new enable starts the counts afresh; an empty mode means off.
  void camera_mode(std::string mode);
  void camera_picture(bool synthetic);
  void camera_frame_sent(int64_t bytes, int quality);
  void camera_frame_dropped();
  // A stream's rate is its own: `stream` names it, so that a stream that ends late (its
  // connection already replaced by a newer one) leaves the newer stream's rate alone.
  void orientation_started(const void* stream, double hz);
  void orientation_stopped(const void* stream);
  void gaze_started(const void* stream, double hz);
  void gaze_stopped(const void* stream);

  DeviceActivityView view() const;

 private:
  mutable std::mutex mutex_;
  DeviceActivityView state_;
  const void* orientation_stream_ = nullptr;
  const void* gaze_stream_ = nullptr;
};

}  // namespace ostrelws
