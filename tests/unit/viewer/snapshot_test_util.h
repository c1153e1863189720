#pragma once
// Scenes for the snapshot tests, made through the scene's own operations.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "scene/scene.h"
#include "viewer/snapshot.h"
#include "viewer/snapshot_text.h"

namespace ostrelws::test {

// What ADD_OBJECT does: a new object of `type` placed after `after_id` (in front by default).
inline DrawObject& add_object(Scene& scene, uint16_t id, int type, uint16_t after_id = DRAW_OBJ_ID_ALL) {
  DrawObject& obj = scene.tree.ensure_obj(id);
  scene.tree.update_obj_type_count(obj, type);
  obj.obj_type = type;
  scene.tree.insert_after(id, after_id);
  return obj;
}

// One snapshot as the page reads it.
inline nlohmann::ordered_json build(AppState& app) {
  return nlohmann::ordered_json::parse(_snapshot_to_json_text(*_scene_snapshot(app, "hud.test", 8765)));
}

}  // namespace ostrelws::test
