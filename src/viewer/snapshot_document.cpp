/*
 * Turns a scene copy into the document's JSON: it projects the on-screen objects, adds plain
 * records for the off-screen ones, and then writes the top-level keys. The scene itself is not
 * read here, so no scene lock is needed. Video statistics, playback state, link profile and active
 * log are read from `app` during the build and may be slightly newer than the copy.
 */
#include "viewer/snapshot_document.h"

#include <bitset>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "protocol/vocabulary.h"
#include "scene/projection.h"
#include "viewer/snapshot_panels.h"
#include "viewer/snapshot_records.h"
#include "viewer/snapshot_status.h"
#include "recording/command_logger.h"

namespace ostrelws {

namespace {

SnapshotJson xy_object(double x, double y) {
  SnapshotJson xy = json_object(2);
  put(xy, "x", x);
  put(xy, "y", y);
  return xy;
}

SnapshotJson viewport_object(const std::array<double, 4>& viewport) {
  SnapshotJson object = json_object(4);
  put(object, "x", viewport[0]);
  put(object, "y", viewport[1]);
  put(object, "w", viewport[2]);
  put(object, "h", viewport[3]);
  return object;
}

// The contains() test is required: operator[] on a const document must not be given a missing key.
SnapshotJson previous_list(const SnapshotJson* previous, const char* key) {
  if (previous && previous->contains(key)) return (*previous)[key];
  return SnapshotJson::array();
}

// Keyed by the slot as text, since JSON keys are strings; the entry repeats it as a number.
SnapshotJson user_textures_object(const std::map<int, UserTexture>& user_textures) {
  SnapshotJson object = json_object(user_textures.size());
  for (const auto& [slot, texture] : user_textures) {
    SnapshotJson entry = json_object(5);
    put(entry, "slot", texture.slot);
    put(entry, "target", texture.target);
    put(entry, "w", texture.w);
    put(entry, "h", texture.h);
    put(entry, "transparent", texture.transparent);
    put(object, std::to_string(slot), std::move(entry));
  }
  return object;
}

}  // namespace

SnapshotJson build_document(const AppState& app, SceneCopy copy, const DocumentInputs& inputs) {
  // Set before any record is made, because the records are built from copy.textures.
  copy.textures.origin = inputs.origin;
  VhudProjection projection(DISPLAY_WIDTH, DISPLAY_HEIGHT);
  // One projection serves all the objects and is also written out as vp_matrix, so the page gets
  // the matrix they were placed with.
  projection.start_frame(copy.sim_quat);
  const Point2 origin{copy.viewport[0], copy.viewport[1]};
  // Collected before the loop, so an object can be lit by a light that comes later in the order.
  const LightPositions lights = collect_light_positions(copy.onscreen);

  SnapshotJson order = json_array(copy.onscreen.size());
  SnapshotJson objects = json_object(copy.onscreen.size() + copy.offscreen.size());
  // Ids are unique by the scene's own rules; this keeps a broken list from writing a key twice.
  auto listed = std::make_unique<std::bitset<65536>>();
  for (const DrawObject& obj : copy.onscreen) {
    // Pushed before the duplicate test: ids 5, 7, 5 give three entries in `order` but two keys in
    // `objects`.
    push(order, obj.object_id);
    if (listed->test(obj.object_id)) continue;
    listed->set(obj.object_id);
    const ObjectProjection projected = project_object(obj, projection, origin, lights);
    // A mesh error is logged on each build that meets it, and the object still gets its record.
    if (!projected.mesh_error.empty()) {
      app.log(fmt::format("3dr snap MESH_3D exception obj={}: {}", obj.object_id, projected.mesh_error));
    }
    put(objects, std::to_string(obj.object_id), onscreen_record(obj, projected, inputs.now, copy.textures));
  }
  SnapshotJson offscreen_orders = json_object(copy.offscreen_targets.size());
  // These lists are written as the scene holds them, so they can name a root or an id that has no
  // entry in `objects`.
  for (const OffscreenTarget& target : copy.offscreen_targets) {
    put(offscreen_orders, std::to_string(target.target), target.order);
  }
  for (const DrawObject& obj : copy.offscreen) {
    // The on-screen loop ran first, so an object in both lists keeps its projected record.
    if (listed->test(obj.object_id)) continue;
    listed->set(obj.object_id);
    put(objects, std::to_string(obj.object_id), offscreen_record(obj, copy.textures));
  }

  // Between panel rebuilds the lists are carried over from the previous document, so they do not
  // vanish from the page; upload progress can therefore lag behind the scene.
  PanelLists panels = copy.panels ? build_panels(*copy.panels)
                                  : PanelLists{previous_list(inputs.previous, "images"),
                                               previous_list(inputs.previous, "fonts"),
                                               previous_list(inputs.previous, "uploads")};

  SnapshotJson doc = json_object(27);
  put(doc, "w", DISPLAY_WIDTH);
  put(doc, "h", DISPLAY_HEIGHT);
  put(doc, "order", std::move(order));
  put(doc, "objects", std::move(objects));
  put(doc, "viewport", viewport_object(copy.viewport));
  put(doc, "simulatorVersion", SIMULATOR_VERSION);
  put(doc, "connectIp", inputs.connect_ip);
  put(doc, "fwVersion", std::to_string(copy.status.fw_major));
  put(doc, "stats", stats_object(copy.status, StatsSet::full));
  put(doc, "eyeGaze", xy_object(copy.status.eye_gaze[0], copy.status.eye_gaze[1]));
  put(doc, "images", std::move(panels.images));
  put(doc, "fonts", std::move(panels.fonts));
  put(doc, "animators", animators_list(copy.animators));
  put(doc, "uploads", std::move(panels.uploads));
  put(doc, "videos", videos_list(app.video_decoders.stats()));
  put(doc, "cacheMax", MAX_CACHE_SIZE);
  put(doc, "vp_matrix", projection.vp_matrix);
  put(doc, "sim_quat", copy.sim_quat);
  put(doc, "offscreenOrders", std::move(offscreen_orders));
  put(doc, "userTextures", user_textures_object(copy.textures.user_textures));
  // The paused flag is read now, while the command total comes from the copy.
  put_playback_keys(doc, app, app.replay.playback_paused, inputs.now, copy.total_commands);
  put(doc, "linkProfile", std::string(app.link.choice().profile->name));
  // With no current log file the key is left out, not written as null.
  if (auto active = app.command_logger.get_current_log_file()) put(doc, "activeLog", *active);
  return doc;
}

}  // namespace ostrelws
