/*
 * Steers the quality towards a target in bytes per second: on_frame_encoded opens a window at the
 * first frame and adds up sizes, and quality_for_next_frame compares their rate with the target.
 */
#include "camera/bitrate_controller.h"

#include <algorithm>
#include <cmath>

namespace ostrelws {

namespace {

constexpr double RAISE = 1.1;
constexpr double LOWER = 0.8;

}  // namespace

BitrateController::BitrateController(int byterate, int start_quality) : byterate(byterate), quality(start_quality) {}

int BitrateController::quality_for_next_frame(double now_ms) {
  if (byterate == 0 || _window_start_ms == 0.0 || _window_start_ms >= now_ms) return quality;
  const double dt = now_ms - _window_start_ms;
  const double measured = 1000.0 * static_cast<double>(_bytes_in_window) / dt;
  const double diff = byterate - measured;
  // Within 10 % of the target the quality stays, so it does not hunt around the target.
  if (10.0 * std::abs(diff) > byterate) {
    // With a target of 100000 and 30000 bytes after 500 ms, 60000 is measured, so a quality of 60
    // becomes 66.
    const double scaled = quality * (diff > 0 ? RAISE : LOWER);
    quality = std::clamp(static_cast<int>(scaled), BITRATE_QUALITY_MIN, BITRATE_QUALITY_MAX);
  }
  // The adjustment above runs on every call, not just when a window ends.
  if (dt >= BITRATE_WINDOW_MS) {
    _window_start_ms = now_ms;
    _bytes_in_window = 0;
  }
  return quality;
}

void BitrateController::on_frame_encoded(std::size_t size, double now_ms) {
  if (_window_start_ms == 0.0) _window_start_ms = now_ms;
  _bytes_in_window += size;
}

}  // namespace ostrelws
