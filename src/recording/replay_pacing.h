#pragma once
// When the player may release the next packet: recorded log time scaled by the speed,
// measured from the moment play began.
#include "scene/replay_timeline.h"

namespace ostrelws {

// Wall seconds still to wait before a packet recorded at `packet_ts` is due; 0 when due.
double release_wait(const PlayAnchor& anchor, double now, double speed, double packet_ts);

// A speed that is not a positive number plays in real time.
double sane_speed(double speed);

}  // namespace ostrelws
