/*
 * Reads device and application state into a flat StatusValues and turns it into the "stats"
 * object. One table ties each JSON key to a member and to the sets that carry it, so building,
 * refreshing and copying stats all walk the same list in the same order. Reading has two levels:
 * the lock-free values, and the full set that starts from them and adds what is read under the
 * scene lock. The playback keys and the quaternion object are shared helpers for the documents.
 */
#include "viewer/snapshot_status.h"

#include <array>

#include "protocol/vocabulary.h"
#include "recording/command_logger.h"

namespace ostrelws {

namespace {

// Gives each set its own bit, so memberships can be combined with |. For example, seeking is
// enumerator 3 and becomes 8.
constexpr unsigned in(StatsSet set) { return 1u << static_cast<unsigned>(set); }

constexpr unsigned FULL = in(StatsSet::full);
constexpr unsigned LOCK_FREE = in(StatsSet::lock_free);
constexpr unsigned LOCK_MISS = in(StatsSet::lock_miss);
constexpr unsigned SEEKING = in(StatsSet::seeking);
constexpr unsigned HELD = in(StatsSet::held);
constexpr unsigned SIM_STATE = in(StatsSet::sim_state);

// Every stat in the page's order: its key, its value and the sets it belongs to besides
// the full one.
template <class Visit>
void visit_stats(Visit&& visit) {
  using S = StatusValues;
  // The order of these calls is the key order of a new "stats". Keys must be distinct, because
  // stats_object appends them without looking for duplicates.
  visit("connected", &S::connected, LOCK_FREE | LOCK_MISS | SEEKING | HELD);
  visit("frames", &S::frames, LOCK_FREE | LOCK_MISS | SEEKING | HELD);
  // Left out of LOCK_FREE because the map is read only under the scene lock; a refresh therefore
  // leaves the stored counts alone.
  visit("objects", &S::obj_counts, LOCK_MISS | SEEKING | HELD);
  visit("brightness", &S::brightness, LOCK_FREE | LOCK_MISS | SEEKING | SIM_STATE);
  visit("ambientLux", &S::ambient_lux, LOCK_FREE | LOCK_MISS | SIM_STATE);
  visit("autoBrightnessEnabled", &S::auto_brightness_enabled, LOCK_FREE | LOCK_MISS | SIM_STATE);
  visit("autoBrightnessGain", &S::auto_brightness_gain, LOCK_FREE | LOCK_MISS | SIM_STATE);
  visit("battery", &S::battery, LOCK_FREE | LOCK_MISS);
  // A mask of 0 means the stat appears in the full set only.
  visit("batteryCharging", &S::battery_charging, 0u);
  visit("poweredOn", &S::powered_on, LOCK_FREE | LOCK_MISS | SEEKING | SIM_STATE);
  visit("displayOn", &S::display_on, LOCK_FREE | LOCK_MISS | SEEKING | SIM_STATE);
  visit("cameraPreviewTs", &S::camera_preview_ts, 0u);
  visit("micLevel", &S::mic_level, 0u);
  visit("micGain", &S::mic_gain, SIM_STATE);
  visit("micEnabled", &S::mic_enabled, 0u);
  visit("speakerEnabled", &S::speaker_enabled, 0u);
  visit("speakerLevel", &S::speaker_level, 0u);
  visit("speakerVolume", &S::speaker_volume, 0u);
  visit("echoMode", &S::echo_mode, 0u);
  visit("aecDelayMs", &S::aec_delay_ms, 0u);
  visit("aecStrength", &S::aec_strength, 0u);
  visit("cameraEnabled", &S::camera_enabled, 0u);
  visit("quatEnabled", &S::quat_enabled, 0u);
  visit("eyeTrackerEnabled", &S::eye_tracker_enabled, 0u);
  visit("clippingEnabled", &S::clipping_enabled, 0u);
  visit("isRecording", &S::is_recording, LOCK_FREE | LOCK_MISS | SEEKING | SIM_STATE);
  visit("viewerMode", &S::viewer_mode, LOCK_FREE | SIM_STATE);
  visit("cameraBgActive", &S::camera_bg_active, LOCK_FREE);
  visit("cameraBgSeq", &S::camera_bg_seq, LOCK_FREE);
  visit("headQuat", &S::head_quat, 0u);
}

// General case for numbers, booleans and maps. The two overloads below are preferred for their
// exact types.
template <class T>
SnapshotJson stat_json(const T& value) {
  return SnapshotJson(value);
}

// The page gets the mode's name, not the enumerator's number.
SnapshotJson stat_json(EchoMode mode) { return SnapshotJson(echo_mode_name(mode)); }

// Without this overload the quaternion would become a JSON array instead of an object with named
// parts.
SnapshotJson stat_json(const std::array<double, 4>& quat) { return quat_object(quat); }

// Calls `each(key, value)` for the stats in any of `sets`.
template <class Each>
void for_each_stat(const StatusValues& status, unsigned sets, Each&& each) {
  // `member` is a pointer to member whose type differs per stat, hence the generic lambda;
  // stat_json is chosen anew for each type.
  visit_stats([&](const char* key, auto member, unsigned member_of) {
    // FULL is added here rather than in every table row. A row with mask 0 gives 0 | 1 = 1, which
    // matches the full set (1) but not seeking (8). Stats outside the set are not converted at
    // all.
    if ((member_of | FULL) & sets) each(key, stat_json(status.*member));
  });
}

}  // namespace

// Begins with the lock-free values and fills in the rest, so both readers agree on the shared
// fields.
StatusValues read_status_values(const AppState& app) {
  const Scene& scene = app.scene;
  StatusValues s = read_lock_free_status_values(app);
  // A device counts as on only while the phone is connected, even if it is still listed as
  // enabled.
  const auto device_on = [&](int device) { return s.connected && scene.device.enabled_devices.contains(device); };
  // Powered off, the page shows neither frames nor objects.
  if (s.powered_on) s.obj_counts = scene.tree.obj_counts;
  s.battery_charging = scene.device.battery_charging;
  s.camera_preview_ts = scene.device.camera_preview_ts;
  s.mic_level = scene.device.mic_level;
  s.mic_gain = scene.device.mic_gain;
  // Either microphone is enough.
  s.mic_enabled = device_on(DEV_TYPE_MIC0) || device_on(DEV_TYPE_MIC1);
  s.speaker_enabled = device_on(DEV_TYPE_SPEAKER);
  s.speaker_level = scene.device.speaker_level;
  s.speaker_volume = scene.device.speaker_volume;
  s.echo_mode = app.devices.echo_mode;
  s.aec_delay_ms = app.devices.aec_delay_ms;
  s.aec_strength = app.devices.aec_strength;
  s.camera_enabled = device_on(DEV_TYPE_CAMERA);
  s.quat_enabled = device_on(DEV_TYPE_QUAT);
  s.eye_tracker_enabled = device_on(DEV_TYPE_EYETRACKER);
  s.clipping_enabled = scene.clipping_enabled;
  s.head_quat = scene.device.sim_quat;
  // The gaze and the firmware number have no row in the table, so they never appear in "stats";
  // callers take them from the struct.
  s.eye_gaze = scene.device.sim_eye_gaze;
  s.fw_major = scene.device.report_fw_version[0];
  return s;
}

StatusValues read_lock_free_status_values(const AppState& app) {
  const Scene& scene = app.scene;
  StatusValues s;
  s.connected = scene.phone_connected;
  s.powered_on = scene.device.powered_on;
  // Tests the copy taken just above, so the frame count and the reported power state come from the
  // same reading. Powered off, frames stays 0.
  if (s.powered_on) s.frames = scene.frame_count;
  s.brightness = scene.device.brightness;
  s.ambient_lux = scene.device.ambient_lux;
  s.auto_brightness_enabled = scene.device.auto_brightness_enabled;
  s.auto_brightness_gain = scene.device.auto_brightness_gain;
  s.battery = scene.device.battery_level;
  s.display_on = scene.device.display_on;
  s.is_recording = app.command_logger.is_recording();
  s.viewer_mode = app.viewer.viewer_mode;
  s.camera_bg_active = app.viewer.camera_bg_active;
  s.camera_bg_seq = app.viewer.camera_bg_seq;
  return s;
}

SnapshotJson stats_object(const StatusValues& status, StatsSet set) {
  SnapshotJson stats = SnapshotJson::object();
  for_each_stat(status, in(set), [&](const char* key, SnapshotJson value) { put(stats, key, std::move(value)); });
  return stats;
}

void refresh_stats(SnapshotJson& stats, const StatusValues& status, StatsSet set) {
  // Existing keys keep their position and missing ones are added at the end. A null `stats`
  // becomes an object on the first assignment.
  for_each_stat(status, in(set), [&](const char* key, SnapshotJson value) { stats[key] = std::move(value); });
}

void copy_stats(SnapshotJson& stats, const SnapshotJson& newer, StatsSet set) {
  visit_stats([&](const char* key, auto, unsigned member_of) {
    // at() throws when `newer` lacks a key, so `newer` must have been built with the full set or
    // with one that covers `set`.
    if ((member_of | FULL) & in(set)) stats[key] = newer.at(key);
  });
}

// `paused` is a parameter because a document made during a seek reports true regardless of the
// replay state. Call once per document, since the keys are appended.
void put_playback_keys(SnapshotJson& doc, const AppState& app, bool paused, double now, std::size_t total_commands) {
  put(doc, "playbackIndex", app.replay.playback_index.load());
  put(doc, "playbackPaused", paused);
  put(doc, "playbackNextDelay", 0.0);
  put(doc, "playbackNextTs", 0.0);
  put(doc, "serverTime", now);
  put(doc, "totalCommands", total_commands);
}

SnapshotJson quat_object(const std::array<double, 4>& q) {
  SnapshotJson quat = json_object(4);
  put(quat, "x", q[0]);
  put(quat, "y", q[1]);
  put(quat, "z", q[2]);
  // The scalar part is stored last: the default {0, 0, 0, 1} gives w = 1.
  put(quat, "w", q[3]);
  return quat;
}

}  // namespace ostrelws
