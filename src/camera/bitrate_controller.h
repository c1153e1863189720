#pragma once
// Keeps a bitrate-driven stream near its byte rate by nudging the encoder quality after
// each measuring window.
#include <cstddef>

#include "protocol/camera_request.h"

namespace ostrelws {

inline constexpr int BITRATE_QUALITY_MIN = 16;
inline constexpr int BITRATE_QUALITY_MAX = 180;
inline constexpr int BITRATE_WINDOW_MS = 500;

class BitrateController {
 public:
  // byterate 0: the quality never changes.
  explicit BitrateController(int byterate, int start_quality = BITRATE_START_QUALITY);

  // Before each encode. Times are milliseconds on any clock that does not go back.
  int quality_for_next_frame(double now_ms);
  // After each encode; a dropped frame is reported with size 0 so it does not count.
  void on_frame_encoded(std::size_t size, double now_ms);

  int byterate;
  int quality;

 private:
  double _window_start_ms = 0.0;  // 0.0: no window yet
  std::size_t _bytes_in_window = 0;
};

}  // namespace ostrelws
