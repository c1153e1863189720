#pragma once
// Where a replay stands in its log's time, shared by the player that paces the packets
// and the scene's animation clock, so that animators run on the log's time too.
#include <cmath>

namespace ostrelws {

// Log time `log` at the moment `wall` of the replay's monotonic clock.
struct PlayAnchor {
  double wall = 0.0;
  double log = 0.0;

  bool operator==(const PlayAnchor&) const = default;
};

// While `playing`, the log's time moves on from the anchor at `speed` log seconds per second.
struct ReplayTimeline {
  bool playing = false;
  PlayAnchor anchor{};
  double speed = 1.0;

  double log_time_at(double now) const { return anchor.log + (now - anchor.wall) * speed; }
  // True when this timeline goes on from where `before` stands: both stopped (the wall
  // clock), or a re-anchoring while playing, as a speed change makes.
  bool continues(const ReplayTimeline& before) const {
    if (playing != before.playing) return false;
    return !playing || std::abs(before.log_time_at(anchor.wall) - anchor.log) < 1e-6;
  }
  bool operator==(const ReplayTimeline&) const = default;
};

}  // namespace ostrelws
