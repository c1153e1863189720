#pragma once
// When the player may release the next packet: recorded log time scaled by the speed,
// measured from the moment play began.
namespace ostrelws {

struct PlayAnchor {
  double wall = 0.0;  // the replay clock's seconds when play began
  double log = 0.0;   // log time of the first step played after that
};

// Wall seconds still to wait before a packet recorded at `packet_ts` is due; 0 when due.
double release_wait(const PlayAnchor& anchor, double now, double speed, double packet_ts);

// A speed that is not a positive number plays in real time.
double sane_speed(double speed);

}  // namespace ostrelws
