#include "app/app_state.h"

// The replay parser is only forward-declared in the header; its owner is built and
// destroyed here, where the type is complete.
#include "parser/stream_parser.h"

namespace ostrelws {

void PhonePeers::publish(std::vector<std::string> addresses) {
  std::lock_guard lock(mutex_);
  addresses_ = std::move(addresses);
}

std::vector<std::string> PhonePeers::addresses() const {
  std::lock_guard lock(mutex_);
  return addresses_;
}

void SnapshotBookkeeping::invalidate() {
  std::lock_guard lock(mutex);
  last_snapshot.reset();
}

ReplayState::ReplayState(DebugLog& log) : fast_mode(log.switches) {
  // A replay that played to its end is paused, as pages and /status must show.
  replay_manager.set_on_finished([this] { playback_paused = true; });
}
ReplayState::~ReplayState() = default;

}  // namespace ostrelws
