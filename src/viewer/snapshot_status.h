#pragma once
// The status panel of the snapshot ("stats") and the other device values it shows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "app/app_state.h"
#include "device_context/echo_mode.h"
#include "viewer/snapshot_json.h"

namespace ostrelws {

struct StatusValues {
  bool connected = false;
  int64_t frames = 0;
  std::map<std::string, int> obj_counts;
  int brightness = 150;
  double ambient_lux = 150.0;
  bool auto_brightness_enabled = false;
  int auto_brightness_gain = 120;
  int battery = 100;
  bool battery_charging = false;
  bool powered_on = true;
  bool display_on = true;
  double camera_preview_ts = 0.0;
  double mic_level = 0.0;
  double mic_gain = 1.0;
  bool mic_enabled = false;
  bool speaker_enabled = false;
  double speaker_level = 0.0;
  int speaker_volume = 80;
  EchoMode echo_mode = EchoMode::off;
  double aec_delay_ms = 80.0;
  double aec_strength = 2.0;
  bool camera_enabled = false;
  bool quat_enabled = false;
  bool eye_tracker_enabled = false;
  bool clipping_enabled = true;
  bool is_recording = false;
  bool viewer_mode = false;
  bool camera_bg_active = false;
  int64_t camera_bg_seq = 0;
  std::array<double, 4> head_quat{0.0, 0.0, 0.0, 1.0};
  std::array<double, 2> eye_gaze{320.0, 200.0};
  int fw_major = 0;

  bool operator==(const StatusValues&) const = default;
};

// The stats a document carries: all of them, or only some in the documents made without
// the scene lock.
enum class StatsSet {
  full,
  lock_free,  // read without the scene lock: refreshed in a stored document
  lock_miss,  // the document made when the lock was missed and none was stored
  seeking,    // the document shown while a seek rebuilds the scene
  held,       // still follow the scene while an emptied frame is held back
  sim_state,  // the controls' state, as GET /sim_state answers it
};

// The caller holds the scene lock: the type counts and the device set are containers
// that a writer may be reshaping.
StatusValues read_status_values(const AppState& app);

// The values of StatsSet::lock_free, read without the scene lock; the rest keep their
// defaults.
StatusValues read_lock_free_status_values(const AppState& app);

// "stats" with the keys of `set`, in the page's order.
SnapshotJson stats_object(const StatusValues& status, StatsSet set);

// Overwrites the keys of `set` in an existing "stats".
void refresh_stats(SnapshotJson& stats, const StatusValues& status, StatsSet set);

// Copies the keys of `set` from a newer "stats".
void copy_stats(SnapshotJson& stats, const SnapshotJson& newer, StatsSet set);

// "playbackIndex", "playbackPaused", "playbackNextDelay", "playbackNextTs", "serverTime"
// (`now`, wall clock) and "totalCommands", as every kind of document ends. Packets are
// released by the replay player, so there is no next delay to show: both are 0.
void put_playback_keys(SnapshotJson& doc, const AppState& app, bool paused, double now, std::size_t total_commands);

// {"x", "y", "z", "w"}.
SnapshotJson quat_object(const std::array<double, 4>& q);

}  // namespace ostrelws
