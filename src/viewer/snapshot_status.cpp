#include "viewer/snapshot_status.h"

#include "protocol/vocabulary.h"
#include "recording/command_logger.h"

namespace ostrelws {

StatusValues read_status_values(const AppState& app) {
  const Scene& scene = app.scene;
  const bool connected = scene.phone_connected;
  const auto device_on = [&](int device) { return connected && scene.enabled_devices.contains(device); };
  StatusValues s;
  s.connected = connected;
  s.is_recording = get_logger().is_recording();
  // Powered off, the page shows neither frames nor objects.
  if (scene.powered_on) {
    s.frames = scene.frame_count;
    s.obj_counts = scene.obj_counts;
  }
  s.brightness = scene.brightness;
  s.ambient_lux = scene.ambient_lux;
  s.auto_brightness_enabled = scene.auto_brightness_enabled;
  s.auto_brightness_gain = scene.auto_brightness_gain;
  s.battery = scene.battery_level;
  s.battery_charging = scene.battery_charging;
  s.powered_on = scene.powered_on;
  s.display_on = scene.display_on;
  s.camera_preview_ts = scene.camera_preview_ts;
  s.mic_level = scene.mic_level;
  s.mic_gain = scene.mic_gain;
  s.mic_enabled = device_on(DEV_TYPE_MIC0) || device_on(DEV_TYPE_MIC1);
  s.speaker_enabled = device_on(DEV_TYPE_SPEAKER);
  s.speaker_level = scene.speaker_level;
  s.speaker_volume = scene.speaker_volume;
  s.echo_mode = app.echo_mode;
  s.aec_delay_ms = app.aec_delay_ms;
  s.aec_strength = app.aec_strength;
  s.camera_enabled = device_on(DEV_TYPE_CAMERA);
  s.quat_enabled = device_on(DEV_TYPE_QUAT);
  s.eye_tracker_enabled = device_on(DEV_TYPE_EYETRACKER);
  s.clipping_enabled = scene.clipping_enabled;
  s.viewer_mode = app.viewer_mode;
  s.camera_bg_active = app.camera_bg_active;
  s.camera_bg_seq = app.camera_bg_seq;
  s.head_quat = scene.sim_quat;
  s.eye_gaze = scene.sim_eye_gaze;
  s.fw_major = scene.report_fw_version[0];
  return s;
}

void put_playback_keys(SnapshotJson& doc, const AppState& app, bool paused, double now, std::size_t total_commands) {
  put(doc, "playbackIndex", app.playback_index.load());
  put(doc, "playbackPaused", paused);
  put(doc, "playbackNextDelay", app.playback_next_delay);
  put(doc, "playbackNextTs", app.playback_next_ts);
  put(doc, "serverTime", now);
  put(doc, "totalCommands", total_commands);
}

SnapshotJson quat_object(const std::array<double, 4>& q) {
  SnapshotJson quat = json_object(4);
  put(quat, "x", q[0]);
  put(quat, "y", q[1]);
  put(quat, "z", q[2]);
  put(quat, "w", q[3]);
  return quat;
}

SnapshotJson stats_object(const StatusValues& s) {
  SnapshotJson stats = json_object(32);
  put(stats, "connected", s.connected);
  put(stats, "frames", s.frames);
  put(stats, "objects", s.obj_counts);
  put(stats, "brightness", s.brightness);
  put(stats, "ambientLux", s.ambient_lux);
  put(stats, "autoBrightnessEnabled", s.auto_brightness_enabled);
  put(stats, "autoBrightnessGain", s.auto_brightness_gain);
  put(stats, "battery", s.battery);
  put(stats, "batteryCharging", s.battery_charging);
  put(stats, "poweredOn", s.powered_on);
  put(stats, "displayOn", s.display_on);
  put(stats, "cameraPreviewTs", s.camera_preview_ts);
  put(stats, "micLevel", s.mic_level);
  put(stats, "micGain", s.mic_gain);
  put(stats, "micEnabled", s.mic_enabled);
  put(stats, "speakerEnabled", s.speaker_enabled);
  put(stats, "speakerLevel", s.speaker_level);
  put(stats, "speakerVolume", s.speaker_volume);
  put(stats, "echoMode", echo_mode_name(s.echo_mode));
  put(stats, "aecDelayMs", s.aec_delay_ms);
  put(stats, "aecStrength", s.aec_strength);
  put(stats, "cameraEnabled", s.camera_enabled);
  put(stats, "quatEnabled", s.quat_enabled);
  put(stats, "eyeTrackerEnabled", s.eye_tracker_enabled);
  put(stats, "clippingEnabled", s.clipping_enabled);
  put(stats, "isRecording", s.is_recording);
  put(stats, "viewerMode", s.viewer_mode);
  put(stats, "cameraBgActive", s.camera_bg_active);
  put(stats, "cameraBgSeq", s.camera_bg_seq);
  put(stats, "headQuat", quat_object(s.head_quat));
  return stats;
}

}  // namespace ostrelws
