#pragma once
// The host webcam as the glasses' sensor, with a synthetic moving picture whenever there
// is no webcam, it is busy being opened elsewhere, or a read fails.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace ostrelws {

inline constexpr double CAMERA_OPEN_COOLDOWN_S = 5.0;
inline constexpr int CAMERA_FIRST_OPEN_ATTEMPTS = 15;
inline constexpr double CAMERA_OPEN_RETRY_SLEEP_S = 0.2;

// GLASSES_SIM_CAMERA_INDEX: blank, unset or not a whole number give 0.
int camera_index_from(const char* raw);

// Whether the host has any video device at all: an entry video* in `dev_dir`.
bool any_video_device(const std::filesystem::path& dev_dir);

// Asked before each open: without any video device an open gives up at once, neither
// retrying nor loading the capture library.
using VideoDeviceProbe = std::function<bool()>;

// The 1920 x 1080 BGR test picture at wall-clock time `wall_s`: it moves 10 steps a second.
cv::Mat synthetic_sensor_picture(double wall_s);

struct SensorPicture {
  cv::Mat bgr;             // 1920 x 1080
  bool synthetic = false;  // no webcam gave it
};

class DebugLog;
struct Webcam;
struct WebcamModule;

struct WebcamClose {
  const WebcamModule* module;
  void operator()(Webcam* webcam) const;
};

class CameraSource {
 public:
  // `index`: the webcam that stands for the glasses' camera; what it finds goes to `log`.
  CameraSource(DebugLog& log, int index, VideoDeviceProbe has_video_device);
  ~CameraSource();
  CameraSource(const CameraSource&) = delete;
  CameraSource& operator=(const CameraSource&) = delete;

  // Never fails: without a webcam picture it gives the synthetic one.
  SensorPicture read_sensor_bgr();
  // Closes and drops the capture device.
  void release();

 private:
  // With the capture lock held; false when no device could be had.
  bool open_locked();

  DebugLog& log_;
  VideoDeviceProbe has_video_device_;
  std::mutex capture_lock_;
  std::mutex open_lock_;  // only ever tried: a second opener takes the synthetic picture
  std::unique_ptr<Webcam, WebcamClose> capture_{nullptr, WebcamClose{nullptr}};
  double last_failed_open_ = 0.0;  // monotonic seconds; 0: none yet
  bool open_attempted_ = false;
  int index_ = 0;
};

}  // namespace ostrelws
