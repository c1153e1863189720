/*
 * Copies device and scene state into a plain StatusValues, then turns that copy into the keys of
 * "stats". A reader fills the values first, either under the scene lock or from the subset
 * readable without it. stats_object or refresh_stats then walks a StatsKeys bitset and looks up
 * each set bit in one table of names and getters. That step touches only the copy, so it needs no
 * lock. The key set has to suit the reader used: a key whose value was not read shows its default
 * as if it were live.
 */
#include "viewer/snapshot_status.h"

#include <array>

#include "protocol/vocabulary.h"
#include "recording/command_logger.h"

namespace ostrelws {

namespace {

// One row of the table: the JSON key and the getter that reads its value. The getter is a plain
// function pointer, so only lambdas without captures fit, and everything they need must come
// through StatusValues.
struct StatsField {
  const char* name;
  SnapshotJson (*value)(const StatusValues&);
};

// Indexed by StatsKey.
const std::array<StatsField, static_cast<std::size_t>(StatsKey::count)> STATS_FIELDS{{
    {"connected", [](const StatusValues& s) { return SnapshotJson(s.connected); }},
    {"frames", [](const StatusValues& s) { return SnapshotJson(s.frames); }},
    {"objects", [](const StatusValues& s) { return SnapshotJson(s.obj_counts); }},
    {"brightness", [](const StatusValues& s) { return SnapshotJson(s.brightness); }},
    {"ambientLux", [](const StatusValues& s) { return SnapshotJson(s.ambient_lux); }},
    {"autoBrightnessEnabled", [](const StatusValues& s) { return SnapshotJson(s.auto_brightness_enabled); }},
    {"autoBrightnessGain", [](const StatusValues& s) { return SnapshotJson(s.auto_brightness_gain); }},
    {"battery", [](const StatusValues& s) { return SnapshotJson(s.battery); }},
    {"batteryCharging", [](const StatusValues& s) { return SnapshotJson(s.battery_charging); }},
    {"poweredOn", [](const StatusValues& s) { return SnapshotJson(s.powered_on); }},
    {"displayOn", [](const StatusValues& s) { return SnapshotJson(s.display_on); }},
    {"cameraPreviewTs", [](const StatusValues& s) { return SnapshotJson(s.camera_preview_ts); }},
    {"micLevel", [](const StatusValues& s) { return SnapshotJson(s.mic_level); }},
    {"micGain", [](const StatusValues& s) { return SnapshotJson(s.mic_gain); }},
    {"micEnabled", [](const StatusValues& s) { return SnapshotJson(s.mic_enabled); }},
    {"speakerEnabled", [](const StatusValues& s) { return SnapshotJson(s.speaker_enabled); }},
    {"speakerLevel", [](const StatusValues& s) { return SnapshotJson(s.speaker_level); }},
    {"speakerVolume", [](const StatusValues& s) { return SnapshotJson(s.speaker_volume); }},
    {"echoMode", [](const StatusValues& s) { return SnapshotJson(echo_mode_name(s.echo_mode)); }},
    {"aecDelayMs", [](const StatusValues& s) { return SnapshotJson(s.aec_delay_ms); }},
    {"aecStrength", [](const StatusValues& s) { return SnapshotJson(s.aec_strength); }},
    {"cameraEnabled", [](const StatusValues& s) { return SnapshotJson(s.camera_enabled); }},
    {"quatEnabled", [](const StatusValues& s) { return SnapshotJson(s.quat_enabled); }},
    {"eyeTrackerEnabled", [](const StatusValues& s) { return SnapshotJson(s.eye_tracker_enabled); }},
    {"clippingEnabled", [](const StatusValues& s) { return SnapshotJson(s.clipping_enabled); }},
    {"isRecording", [](const StatusValues& s) { return SnapshotJson(s.is_recording); }},
    {"viewerMode", [](const StatusValues& s) { return SnapshotJson(s.viewer_mode); }},
    {"cameraBgActive", [](const StatusValues& s) { return SnapshotJson(s.camera_bg_active); }},
    {"cameraBgSeq", [](const StatusValues& s) { return SnapshotJson(s.camera_bg_seq); }},
    {"headQuat", [](const StatusValues& s) { return quat_object(s.head_quat); }},
}};

// The key is a bit position of StatsKeys, so rows must stand in enum order: position 3 is
// StatsKey::brightness and has to find "brightness". An enumerator added without a row still
// compiles, but leaves the last row with a null getter that would be called as soon as its bit is
// set.
const StatsField& field_of(std::size_t key) { return STATS_FIELDS[key]; }

}  // namespace

// Each key sets the bit at its enum value, so duplicates collapse and argument order does not
// matter: {battery, frames} sets bits 7 and 1.
StatsKeys stats_keys(std::initializer_list<StatsKey> keys) {
  StatsKeys set;
  for (StatsKey key : keys) set.set(static_cast<std::size_t>(key));
  return set;
}

StatsKeys all_stats_keys() { return StatsKeys().set(); }

StatsKeys lock_free_stats_keys() {
  using K = StatsKey;
  // Must name the same fields that read_lock_free_status_values fills. Adding speaker_volume here
  // alone, for instance, would show its default of 80.
  return stats_keys({K::connected, K::frames, K::brightness, K::ambient_lux, K::auto_brightness_enabled,
                     K::auto_brightness_gain, K::battery, K::powered_on, K::display_on, K::is_recording,
                     K::viewer_mode, K::camera_bg_active, K::camera_bg_seq});
}

StatusValues read_status_values(const AppState& app) {
  const Scene& scene = app.scene;
  // This has to come first: device_on and the powered_on test below read s. While the phone is
  // disconnected, the device flags are false whatever enabled_devices holds.
  StatusValues s = read_lock_free_status_values(app);
  const auto device_on = [&](int device) { return s.connected && scene.enabled_devices.contains(device); };
  // Powered off, the page shows neither frames nor objects.
  if (s.powered_on) s.obj_counts = scene.obj_counts;
  s.battery_charging = scene.battery_charging;
  s.camera_preview_ts = scene.camera_preview_ts;
  s.mic_level = scene.mic_level;
  s.mic_gain = scene.mic_gain;
  // Either microphone is enough to count as enabled.
  s.mic_enabled = device_on(DEV_TYPE_MIC0) || device_on(DEV_TYPE_MIC1);
  s.speaker_enabled = device_on(DEV_TYPE_SPEAKER);
  s.speaker_level = scene.speaker_level;
  s.speaker_volume = scene.speaker_volume;
  s.echo_mode = app.devices.echo_mode;
  s.aec_delay_ms = app.devices.aec_delay_ms;
  s.aec_strength = app.devices.aec_strength;
  s.camera_enabled = device_on(DEV_TYPE_CAMERA);
  s.quat_enabled = device_on(DEV_TYPE_QUAT);
  s.eye_tracker_enabled = device_on(DEV_TYPE_EYETRACKER);
  s.clipping_enabled = scene.clipping_enabled;
  s.head_quat = scene.sim_quat;
  // Neither eye_gaze nor fw_major has a row in STATS_FIELDS, so they are carried in the struct but
  // do not appear in "stats".
  s.eye_gaze = scene.sim_eye_gaze;
  s.fw_major = scene.report_fw_version[0];
  return s;
}

StatusValues read_lock_free_status_values(const AppState& app) {
  const Scene& scene = app.scene;
  StatusValues s;
  s.connected = scene.phone_connected;
  s.powered_on = scene.powered_on;
  // Tests the copied flag rather than the scene's again, so a change in between cannot pair
  // poweredOn false with a frame count. Powered off, frames stays 0.
  if (s.powered_on) s.frames = scene.frame_count;
  s.brightness = scene.brightness;
  s.ambient_lux = scene.ambient_lux;
  s.auto_brightness_enabled = scene.auto_brightness_enabled;
  s.auto_brightness_gain = scene.auto_brightness_gain;
  s.battery = scene.battery_level;
  s.display_on = scene.display_on;
  s.is_recording = app.command_logger.is_recording();
  s.viewer_mode = app.viewer.viewer_mode;
  s.camera_bg_active = app.viewer.camera_bg_active;
  s.camera_bg_seq = app.viewer.camera_bg_seq;
  return s;
}

SnapshotJson stats_object(const StatusValues& status, StatsKeys keys) {
  SnapshotJson stats = json_object(keys.count());
  // Walking the bits upwards from 0 gives the enum's order, however the set was put together.
  for (std::size_t key = 0; key < keys.size(); ++key) {
    if (keys.test(key)) put(stats, field_of(key).name, field_of(key).value(status));
  }
  return stats;
}

void refresh_stats(SnapshotJson& stats, const StatusValues& status, StatsKeys keys) {
  for (std::size_t key = 0; key < keys.size(); ++key) {
    // Assignment through operator[] replaces the value of a key that is present and inserts one
    // that is absent.
    if (keys.test(key)) stats[field_of(key).name] = field_of(key).value(status);
  }
}

// Only the index is read from app, in a single load(); paused, now and total_commands are written
// as the caller settled them.
void put_playback_keys(SnapshotJson& doc, const AppState& app, bool paused, double now, std::size_t total_commands) {
  put(doc, "playbackIndex", app.replay.playback_index.load());
  put(doc, "playbackPaused", paused);
  put(doc, "playbackNextDelay", 0.0);
  put(doc, "playbackNextTs", 0.0);
  put(doc, "serverTime", now);
  put(doc, "totalCommands", total_commands);
}

// The array holds w last: the default head_quat {0, 0, 0, 1} comes out with w = 1, the identity
// rotation.
SnapshotJson quat_object(const std::array<double, 4>& q) {
  SnapshotJson quat = json_object(4);
  put(quat, "x", q[0]);
  put(quat, "y", q[1]);
  put(quat, "z", q[2]);
  put(quat, "w", q[3]);
  return quat;
}

}  // namespace ostrelws
