/*
 * Serves the system's time through one stateless object that system_clock() hands out by
 * reference.
 */
#include "base/clock.h"

#include "base/util.h"

namespace ostrelws {

namespace {

class SystemClock final : public Clock {
 public:
  double wall_s() const override { return wall_time_s(); }
  // Qualified, because the bare name would find this member and recurse.
  double monotonic_s() const override { return ostrelws::monotonic_s(); }
};

const SystemClock SYSTEM_CLOCK;

}  // namespace

const Clock& system_clock() { return SYSTEM_CLOCK; }

}  // namespace ostrelws
