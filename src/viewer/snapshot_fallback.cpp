#include "viewer/snapshot_fallback.h"

#include <mutex>
#include <string>

#include "protocol/util.h"
#include "protocol/vocabulary.h"
#include "viewer/snapshot_status.h"
#include "recording/command_logger.h"

namespace ostrelws {

namespace {

SnapshotJson default_viewport() {
  SnapshotJson viewport = json_object(4);
  put(viewport, "x", 0.0);
  put(viewport, "y", 0.0);
  put(viewport, "w", static_cast<double>(DISPLAY_WIDTH));
  put(viewport, "h", static_cast<double>(DISPLAY_HEIGHT));
  return viewport;
}

void put_empty_panels(SnapshotJson& doc) {
  put(doc, "images", SnapshotJson::array());
  put(doc, "fonts", SnapshotJson::array());
  put(doc, "animators", SnapshotJson::array());
  put(doc, "uploads", SnapshotJson::array());
  put(doc, "cacheMax", MAX_CACHE_SIZE);
}

void start_empty_document(SnapshotJson& doc) {
  put(doc, "w", DISPLAY_WIDTH);
  put(doc, "h", DISPLAY_HEIGHT);
  put(doc, "order", SnapshotJson::array());
  put(doc, "objects", SnapshotJson::object());
  put(doc, "viewport", default_viewport());
}

std::string fw_major_text(const Scene& scene) { return std::to_string(scene.report_fw_version[0]); }

}  // namespace

SnapshotJson refreshed_snapshot(const SnapshotJson& stored, const AppState& app) {
  const Scene& scene = app.scene;
  SnapshotJson doc = stored;
  doc["fwVersion"] = fw_major_text(scene);
  SnapshotJson& stats = doc["stats"];
  stats["connected"] = scene.phone_connected.load();
  stats["frames"] = scene.frame_count;
  stats["brightness"] = scene.brightness;
  stats["ambientLux"] = scene.ambient_lux;
  stats["autoBrightnessEnabled"] = scene.auto_brightness_enabled;
  stats["autoBrightnessGain"] = scene.auto_brightness_gain;
  stats["battery"] = scene.battery_level;
  stats["poweredOn"] = scene.powered_on;
  stats["displayOn"] = scene.display_on;
  stats["isRecording"] = get_logger().is_recording();
  stats["viewerMode"] = app.viewer_mode.load();
  stats["cameraBgActive"] = app.camera_bg_active.load();
  stats["cameraBgSeq"] = app.camera_bg_seq.load();
  stats["headQuat"] = quat_object(scene.sim_quat);
  doc["playbackIndex"] = app.playback_index.load();
  doc["playbackPaused"] = app.playback_paused.load();
  doc["playbackNextDelay"] = app.playback_next_delay;
  doc["playbackNextTs"] = app.playback_next_ts;
  doc["totalCommands"] = app.loaded_commands.size();
  return doc;
}

SnapshotJson lock_miss_snapshot(const AppState& app, double now) {
  const Scene& scene = app.scene;
  SnapshotJson doc = json_object(22);
  start_empty_document(doc);
  put(doc, "fwVersion", fw_major_text(scene));
  SnapshotJson stats = json_object(11);
  put(stats, "connected", scene.phone_connected.load());
  put(stats, "frames", 0);
  put(stats, "objects", SnapshotJson::object());
  put(stats, "brightness", 150);
  put(stats, "ambientLux", scene.ambient_lux);
  put(stats, "autoBrightnessEnabled", scene.auto_brightness_enabled);
  put(stats, "autoBrightnessGain", scene.auto_brightness_gain);
  put(stats, "battery", 100);
  put(stats, "poweredOn", scene.powered_on);
  put(stats, "displayOn", scene.display_on);
  put(stats, "isRecording", get_logger().is_recording());
  put(doc, "stats", std::move(stats));
  put_playback_keys(doc, app, app.playback_paused, now, app.loaded_commands.size());
  put_empty_panels(doc);
  return doc;
}

SnapshotJson _seeking_snapshot(AppState& app) {
  Scene& scene = app.scene;
  SnapshotJson doc = json_object(20);
  start_empty_document(doc);
  SnapshotJson stats = json_object(7);
  put(stats, "connected", scene.phone_connected.load());
  put(stats, "frames", scene.powered_on ? scene.frame_count : 0);
  // The seek holds the scene lock most of the time; the counts are shown only when it is free.
  SnapshotJson counts = SnapshotJson::object();
  if (std::unique_lock lock(scene.lock, std::try_to_lock); lock.owns_lock() && scene.powered_on) {
    counts = scene.obj_counts;
  }
  put(stats, "objects", std::move(counts));
  put(stats, "brightness", scene.brightness);
  put(stats, "poweredOn", scene.powered_on);
  put(stats, "displayOn", scene.display_on);
  put(stats, "isRecording", get_logger().is_recording());
  put(doc, "stats", std::move(stats));
  put_playback_keys(doc, app, true, wall_time_s(), app.loaded_commands.size());
  put_empty_panels(doc);
  put(doc, "isSeeking", true);
  return doc;
}

}  // namespace ostrelws
