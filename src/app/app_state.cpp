#include "app/app_state.h"

// The replay parser is only forward-declared in the header; its owner is built and
// destroyed here, where the type is complete.
#include "parser/stream_parser.h"

namespace ostrelws {

AppState::AppState() {
  // A replay that played to its end is paused, as pages and /status must show.
  replay_manager.set_on_finished([this] { playback_paused = true; });
}
AppState::~AppState() = default;

}  // namespace ostrelws
