#pragma once
// What a device task needs to know of its phone connection besides sending: whether it is
// still the active one, how to keep it alive while the task runs, and where the
// orientation stream's figures go for the status page.
#include <memory>

namespace ostrelws::link {

struct OrientationStreamFacts {
  int divider = 1;
  double cap_hz = 0.0;
  double freq_hz = 0.0;
  double sleep_s = 0.0;
};

class ConnectionState {
 public:
  virtual ~ConnectionState() = default;

  // False once a newer phone took over or the link ended: device streams end then.
  virtual bool is_active() const = 0;
  // A device task holds this while it runs, so the connection outlives its last send.
  virtual std::shared_ptr<void> keep_alive() = 0;
  virtual void note_orientation_stream(const OrientationStreamFacts& facts) = 0;
};

}  // namespace ostrelws::link
