#pragma once
// Everything a /view document shows that can change, in a form cheap to read every frame
// and to compare: the scene's change count for what is drawn, the status values and the
// few inputs from outside the scene. Two equal keys give the same document but for its
// time stamps and the frame counter, which ride along with the next change.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_state.h"
#include "viewer/snapshot_status.h"

namespace ostrelws {

struct ViewKey {
  uint64_t scene_changes = 0;
  bool seeking = false;                 // a replay seek is rebuilding the scene
  StatusValues status;                  // frames left at 0
  bool colour_held = false;             // a held colour is shown; it ends on its own
  std::vector<std::tuple<int, int64_t, int64_t, int, int>> videos;  // slot, received, decoded, w, h
  int64_t playback_index = -1;
  bool playback_paused = false;
  std::string link_profile;
  std::optional<std::string> active_log;

  bool operator==(const ViewKey&) const = default;
};

// Reads the scene only when its lock is free at once; otherwise its status values are
// those of `previous` (the change count shows the scene is being changed anyway).
ViewKey read_view_key(AppState& app, const ViewKey& previous, double wall_now);

}  // namespace ostrelws
