/*
 * Scales wall time by the speed and compares it with log time; the speed must be positive, which
 * sane_speed ensures.
 */
#include "recording/replay_pacing.h"

#include <cmath>

namespace ostrelws {

double release_wait(const PlayAnchor& anchor, double now, double speed, double packet_ts) {
  const double elapsed = (now - anchor.wall) * speed;
  const double due = packet_ts - anchor.log;
  // At speed 2, a packet 10 s after the anchor with 3 s gone waits (10 - 6) / 2 = 2 s.
  return due > elapsed ? (due - elapsed) / speed : 0.0;
}

double sane_speed(double speed) { return std::isfinite(speed) && speed > 0.0 ? speed : 1.0; }

}  // namespace ostrelws
