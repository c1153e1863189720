/*
 * Supplies sensor pictures from a webcam that is opened on demand, and falls back to a computed
 * gradient when opening, reading or converting fails. read_sensor_bgr holds the capture lock while
 * open_locked and the read run, so release cannot close the device in the middle of a read;
 * statistics and conversion come after the lock is let go. A failed read drops the device, and the
 * next call tries to open it again.
 */
#include "camera/camera_source.h"

#include <climits>
#include <chrono>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "camera/sensor_frame.h"
#include "protocol/camera_request.h"
#include "base/debug_log.h"
#include "base/native_library.h"
#include "base/number_text.h"
#include "base/util.h"
#include "webcam_module.h"

namespace ostrelws {

namespace {

constexpr const char* BACKEND_NAME = "default";
constexpr int STATS_LOG_ONE_IN = 100;

// The capture library is loaded by the first open that finds a video device.
const NativeModule<WebcamModule>& webcam_module() {
  static const NativeModule<WebcamModule> module(WEBCAM_MODULE_FILE, WEBCAM_MODULE_ENTRY);
  return module;
}

}  // namespace

void WebcamClose::operator()(Webcam* webcam) const { module->close(webcam); }

bool any_video_device(const std::filesystem::path& dev_dir) {
  std::error_code ec;
  // The error_code overloads keep a missing or unreadable directory from throwing: ec ends the
  // loop and the answer is false.
  for (std::filesystem::directory_iterator it(dev_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("video")) return true;
  }
  return false;
}

int camera_index_from(const char* raw) {
  if (raw == nullptr) return 0;
  const auto index = whole_from_text(raw);
  // The range is checked before the cast, so "-1" or a value above INT_MAX gives 0 instead of a
  // wrapped index.
  return index && *index >= 0 && *index <= INT_MAX ? static_cast<int>(*index) : 0;
}

cv::Mat synthetic_sensor_picture(double wall_s) {
  // 12.34 s gives step 123, and at 25.65 s step 256 wraps to 0. The channels below keep only their
  // low 8 bits, so the wrap causes no jump in the picture.
  const int t = static_cast<int>(static_cast<int64_t>(wall_s * 10.0) % 256);
  cv::Mat picture(SENSOR_HEIGHT, SENSOR_WIDTH, CV_8UC3);
  for (int y = 0; y < SENSOR_HEIGHT; ++y) {
    auto* row = picture.ptr<cv::Vec3b>(y);
    for (int x = 0; x < SENSOR_WIDTH; ++x) {
      row[x] = cv::Vec3b(static_cast<uint8_t>(x + t), static_cast<uint8_t>(y + t), static_cast<uint8_t>(x + y + t));
    }
  }
  return picture;
}

CameraSource::CameraSource(DebugLog& log, int index, VideoDeviceProbe has_video_device)
    : log_(log), has_video_device_(std::move(has_video_device)), index_(index) {}

CameraSource::~CameraSource() { release(); }

void CameraSource::release() {
  std::lock_guard lock(capture_lock_);
  capture_.reset();
}

bool CameraSource::open_locked() {
  if (capture_) return true;
  std::unique_lock opening(open_lock_, std::try_to_lock);
  if (!opening.owns_lock()) return false;
  // A failure at 100.0 s refuses a call at 104.0 s and allows one at 105.5 s, so a missing webcam
  // does not cost an open for each frame.
  if (open_attempted_ && last_failed_open_ > 0.0 && monotonic_s() - last_failed_open_ < CAMERA_OPEN_COOLDOWN_S) {
    return false;
  }
  // The first pass rides out a slow first open (a permission prompt, a waking driver);
  // with no video device at all there is nothing to wait for.
  const int attempts = open_attempted_ ? 1 : CAMERA_FIRST_OPEN_ATTEMPTS;
  // Later passes get a single attempt. The first can sleep 14 x 0.2 = 2.8 s in all between its 15
  // attempts, with the capture lock held throughout.
  open_attempted_ = true;
  const auto give_up = [this](const std::string& reason) {
    log_(fmt::format("⚠️ Camera open failed (index={}, backend={}, attempt=1/1): {}", index_, BACKEND_NAME,
                     reason));
    last_failed_open_ = monotonic_s();
    return false;
  };
  if (!has_video_device_()) return give_up("no video device");
  const NativeModule<WebcamModule>& module = webcam_module();
  if (!module.loaded()) return give_up(module.error());
  const auto& webcam = module.table();
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    try {
      if (Webcam* opened = webcam.open(index_)) {
        // The module table travels in the deleter, so reading and closing both go through the
        // module that opened the device.
        capture_ = {opened, WebcamClose{&webcam}};
        log_(fmt::format("📸 Camera opened successfully (index={}, backend={}, attempt={})", index_, BACKEND_NAME,
                         attempt));
        return true;
      }
      if (attempt == 1) {
        log_(fmt::format("⚠️ Camera open failed (index={}, backend={}, attempt={}/{})", index_, BACKEND_NAME, attempt,
                         attempts));
      }
    } catch (const std::exception& e) {
      if (attempt == 1) log_(fmt::format("❌ Camera exception (index={}, backend={}): {}", index_, BACKEND_NAME, e.what()));
    }
    if (attempt < attempts) std::this_thread::sleep_for(std::chrono::duration<double>(CAMERA_OPEN_RETRY_SLEEP_S));
  }
  last_failed_open_ = monotonic_s();
  return false;
}

SensorPicture CameraSource::read_sensor_bgr() {
  const auto synthetic = [] { return SensorPicture{synthetic_sensor_picture(wall_time_s()), true}; };
  try {
    cv::Mat frame;
    {
      std::lock_guard lock(capture_lock_);
      if (!open_locked()) return synthetic();
      if (!capture_.get_deleter().module->read(*capture_, frame)) {
        capture_.reset();
        return synthetic();
      }
    }
    if (log_.switches.LOG_CAM) {
      // One generator per thread needs no lock; about one picture in 100 pays for the mean over
      // all its pixels.
      thread_local std::mt19937 rng{std::random_device{}()};
      if (rng() % STATS_LOG_ONE_IN == 0) {
        const cv::Scalar mean = cv::mean(frame);
        log_(fmt::format("CameraSource webcam {}x{} mean b={:.1f} g={:.1f} r={:.1f}", frame.cols, frame.rows, mean[0],
                         mean[1], mean[2]));
      }
    }
    return SensorPicture{sensor_frame_from_webcam(frame), false};
  } catch (const std::exception& e) {
    if (log_.switches.LOG_CMDS) log_(fmt::format("CameraSource error: {}", e.what()));
    return synthetic();
  }
}

}  // namespace ostrelws
