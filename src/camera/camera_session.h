#pragma once
// What the glasses keep for one camera enable: the mode, the stream's request and its
// quality control, and whether a frame is on its way to the phone.
#include <optional>

#include "camera/bitrate_controller.h"
#include "protocol/camera_request.h"

namespace ostrelws {

// The request with its crop moved, if needed, to lie inside the sensor picture.
SnapRequest clamp_crop_to_sensor(SnapRequest request);

struct CameraSession {
  std::optional<CamMode> mode;  // none while the camera is off
  std::optional<SnapRequest> request;
  bool request_arrived = false;
  std::optional<BitrateController> controller;
  int stream_quality = BITRATE_START_QUALITY;
  bool sending = false;

  void start_stream(const SnapRequest& first);
  // A running stream keeps its size, rate and controller; only the crop position,
  // exposure and gain move.
  void update_live(const SnapRequest& live);
  int next_quality(double now_ms);
};

}  // namespace ostrelws
