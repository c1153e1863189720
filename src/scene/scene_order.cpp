// Taking objects out of the scene: out of the draw tree, with their animators.
#include <fmt/format.h>

#include "scene/roots.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

void log_cmd(DebugLog& log, const std::string& line) {
  if (log.switches.LOG_CMDS) log(line);
}

}  // namespace

void Scene::remove(uint16_t obj_id) {
  // Tested before is_root, so the id for everything is handled here whatever is_root would say of
  // it.
  if (obj_id == DRAW_OBJ_ID_ALL) {
    _remove_all();
  } else if (is_root(obj_id)) {
    _remove_root(obj_id);
  } else {
    _remove_single(obj_id);
  }
}

void Scene::_remove_all() {
  tree.clear();
  // Offscreen buffer bindings and upload records go only here; removing a root or a single object
  // leaves them alone.
  user_textures.clear();
  animators.clear();
  uploads.clear();
  log_cmd(log, "SCENE: Removed ALL objects");
}

void Scene::_remove_root(uint16_t root_id) {
  // Members go one by one so that each takes its animators along.
  for (uint16_t id : tree.members(root_id)) _remove_single(id);
  tree.empty_list(root_id);
  log_cmd(log, fmt::format("SCENE: Removed ALL objects under root=0x{:04X}", root_id));
}

void Scene::_remove_single(uint16_t obj_id) {
  const bool existed = tree.erase(obj_id);
  // The match is on the animator's target, not its own key, so one object can lose several. This
  // runs even when the object was missing, which clears animators still aimed at that id.
  animators.erase_if([obj_id](uint16_t, const Animator& a) { return a.object_id == obj_id; });
  log_cmd(log, existed ? fmt::format("SCENE: Removed object {}", obj_id)
                       : fmt::format("SCENE: REMOVE requested for missing object {}", obj_id));
}

}  // namespace ostrelws
