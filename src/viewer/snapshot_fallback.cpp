/*
 * Makes snapshot documents without waiting for the scene lock. One path copies a stored document
 * and overwrites selected keys in place; the other two start from an empty scene and append
 * status, playback keys and empty panels. Appending does not look for an existing key, so each
 * helper must run once per document.
 */
#include "viewer/snapshot_fallback.h"

#include <mutex>
#include <string>

#include "base/util.h"
#include "protocol/vocabulary.h"
#include "viewer/snapshot_status.h"

namespace ostrelws {

namespace {

// The display size is cast so that all four viewport numbers are stored as floating point.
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
  put(doc, "videos", SnapshotJson::array());
  put(doc, "cacheMax", MAX_CACHE_SIZE);
}

void start_empty_document(SnapshotJson& doc) {
  put(doc, "w", DISPLAY_WIDTH);
  put(doc, "h", DISPLAY_HEIGHT);
  put(doc, "order", SnapshotJson::array());
  put(doc, "objects", SnapshotJson::object());
  put(doc, "viewport", default_viewport());
}

}  // namespace

SnapshotJson refreshed_snapshot(const SnapshotJson& stored, const AppState& app) {
  SnapshotJson doc = stored;
  // "objects" is not in the lock_free set, so the stored counts survive. Assigning through the key
  // keeps its place in the page's order.
  refresh_stats(doc["stats"], read_lock_free_status_values(app), StatsSet::lock_free);
  // These keys already exist in a stored document; put would append a second copy of each.
  doc["playbackIndex"] = app.replay.playback_index.load();
  doc["playbackPaused"] = app.replay.playback_paused.load();
  doc["playbackNextDelay"] = 0.0;
  doc["playbackNextTs"] = 0.0;
  doc["totalCommands"] = app.replay.loaded_commands.size();
  return doc;
}

SnapshotJson lock_miss_snapshot(const AppState& app, double now) {
  StatusValues status = read_lock_free_status_values(app);
  // Without an earlier document these show their start values.
  status.frames = 0;
  // The defaults of StatusValues give brightness 150 and battery 100, whatever the device last
  // reported.
  status.brightness = StatusValues{}.brightness;
  status.battery = StatusValues{}.battery;
  // Only a reservation: 19 keys are put below, so the object does not reallocate while it is
  // filled.
  SnapshotJson doc = json_object(22);
  start_empty_document(doc);
  put(doc, "fwVersion", std::to_string(app.snapshot.last_fw_major.load()));
  put(doc, "stats", stats_object(status, StatsSet::lock_miss));
  put_playback_keys(doc, app, app.replay.playback_paused, now, app.replay.loaded_commands.size());
  put_empty_panels(doc);
  return doc;
}

SnapshotJson _seeking_snapshot(AppState& app) {
  Scene& scene = app.scene;
  StatusValues status = read_lock_free_status_values(app);
  // The seek holds the scene lock most of the time; the counts are shown only when it is free.
  if (std::unique_lock lock(scene.lock.for_reading, std::try_to_lock); lock.owns_lock() && status.powered_on) {
    // The lock lives only as long as the if statement, so the JSON below is built after its
    // release. If the lock is busy or the display is powered off, the counts stay empty.
    status.obj_counts = scene.tree.obj_counts;
  }
  SnapshotJson doc = json_object(20);
  start_empty_document(doc);
  put(doc, "stats", stats_object(status, StatsSet::seeking));
  // Paused is reported as true during a seek, whatever the replay's own flag says.
  put_playback_keys(doc, app, true, wall_time_s(), app.replay.loaded_commands.size());
  put_empty_panels(doc);
  put(doc, "isSeeking", true);
  return doc;
}

}  // namespace ostrelws
