/*
 * Polls the scene, video decoders, replay, link and logger into one comparable key, without
 * waiting for the scene lock.
 */
#include "viewer/view_key.h"

#include <mutex>

namespace ostrelws {

ViewKey read_view_key(AppState& app, const ViewKey& previous, double wall_now) {
  ViewKey key;
  key.scene_changes = app.scene.changes.now();
  key.seeking = app.scene.is_seeking;
  if (std::unique_lock lock(app.scene.lock.for_reading, std::try_to_lock); lock.owns_lock()) {
    key.status = read_status_values(app);
    key.colour_held = wall_now < app.scene.colour_held_until;
  } else {
    // Carrying the old values over keeps a busy lock from looking like a change on its own.
    key.status = previous.status;
    key.colour_held = previous.colour_held;
  }
  // Cleared on both paths, or an advancing counter alone would make two keys differ.
  key.status.frames = 0;
  for (const auto& [slot, video] : app.video_decoders.stats()) {
    key.videos.emplace_back(slot, video.frames_received, video.frames_decoded, video.width, video.height);
  }
  key.playback_index = app.replay.playback_index;
  key.playback_paused = app.replay.playback_paused;
  key.link_profile = app.link.choice().profile->name;
  key.active_log = app.command_logger.get_current_log_file();
  return key;
}

}  // namespace ostrelws
