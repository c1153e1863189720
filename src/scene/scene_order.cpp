// Placing objects in the draw order of a root and taking them out again.
#include <algorithm>

#include <fmt/format.h>

#include "protocol/debug_log.h"
#include "scene/roots.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

// Removes the first match only, which is enough while an id is listed once.
bool erase_id(std::vector<uint16_t>& list, uint16_t id) {
  auto it = std::find(list.begin(), list.end(), id);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// The screen list first, then the first offscreen list that holds the id.
void take_out_of_order(std::vector<uint16_t>& order,
                       std::map<uint16_t, std::vector<uint16_t>>& offscreen_orders, uint16_t id) {
  // An id sits in one list at a time, because insert_after takes it out before placing it, so the
  // first hit can end the search.
  if (erase_id(order, id)) return;
  for (auto& [root, list] : offscreen_orders) {
    if (erase_id(list, id)) return;
  }
}

void log_cmd(const std::string& line) {
  if (log_switches().LOG_CMDS) _dlog(line);
}

}  // namespace

// Takes the object out, picks the root, then looks for the anchor in that root's list, so
// positions are those after removal: moving 5 behind 7 in root, 5, 6, 7 gives root, 6, 7, 5. An
// after_id equal to obj_id is no longer found, and the object goes to the end of its list.
void Scene::insert_after(uint16_t obj_id, uint16_t after_id) {
  // A root heads its own list; moving it would leave that list headless.
  if (is_root(obj_id)) return;

  take_out_of_order(order, offscreen_orders, obj_id);

  uint16_t root = DRAW_OBJ_ID_ROOT_SCREEN;
  // Offscreen roots are recognised by number, which still works after _remove_all has emptied
  // obj_root. An after_id with no recorded root leaves the object under its former root, and the
  // screen is the last resort.
  if (is_offscreen_root(after_id)) {
    root = after_id;
  } else if (auto it = obj_root.find(after_id); it != obj_root.end()) {
    root = it->second;
  } else if (auto own = obj_root.find(obj_id); own != obj_root.end()) {
    root = own->second;
  }

  std::vector<uint16_t>* list = &order;
  if (root != DRAW_OBJ_ID_ROOT_SCREEN) {
    auto [it, created] = offscreen_orders.try_emplace(root, std::vector<uint16_t>{root});
    list = &it->second;
  }

  auto pos = list->end();
  if (after_id == DRAW_OBJ_ID_INVALID) {
    // Directly behind the root at index 0; the min keeps the position valid in an empty list.
    pos = list->begin() + std::min<std::ptrdiff_t>(1, std::ssize(*list));
  } else if (after_id != DRAW_OBJ_ID_ALL) {
    if (auto anchor = std::find(list->begin(), list->end(), after_id); anchor != list->end()) {
      pos = anchor + 1;
    }
  }
  list->insert(pos, obj_id);
  // Later calls that name this object as after_id read their root here.
  obj_root[obj_id] = root;
}

void Scene::remove(uint16_t obj_id) {
  if (obj_id == DRAW_OBJ_ID_ALL) {
    _remove_all();
  } else if (is_root(obj_id)) {
    _remove_root(obj_id);
  } else {
    _remove_single(obj_id);
  }
}

// Unlike reset, this drops the roots' own DrawObjects and obj_root entries as well; the lists keep
// the root ids as their heads.
void Scene::_remove_all() {
  objects.clear();
  order = {DRAW_OBJ_ID_ROOT_SCREEN};
  for (uint16_t root : OFFSCREEN_ROOT_IDS) offscreen_orders[root] = {root};
  obj_root.clear();
  user_textures.clear();
  obj_counts.clear();
  animators.clear();
  uploads.clear();
  log_cmd("SCENE: Removed ALL objects");
}

void Scene::_remove_root(uint16_t root_id) {
  std::vector<uint16_t>& list =
      root_id == DRAW_OBJ_ID_ROOT_SCREEN ? order : offscreen_orders[root_id];
  // Copied because _remove_single erases from this same list during the loop. The root at index 0
  // is skipped, so its DrawObject stays.
  const std::vector<uint16_t> members(list.begin() + std::min<std::ptrdiff_t>(1, std::ssize(list)),
                                      list.end());
  for (uint16_t id : members) _remove_single(id);
  list = {root_id};
  log_cmd(fmt::format("SCENE: Removed ALL objects under root=0x{:04X}", root_id));
}

void Scene::_remove_single(uint16_t obj_id) {
  auto it = objects.find(obj_id);
  const bool existed = it != objects.end();
  if (existed) {
    // Must come before the erase, as it reads the old type from the object.
    update_obj_type_count(it->second, OBJ_TYPE_INVALID);
    objects.erase(it);
  }
  // Matches on object_id, not on the map key, so several animators of one object go in one pass.
  // This and the two steps below also run when the object is missing, clearing any leftovers under
  // its id.
  animators.erase_if([obj_id](uint16_t, const Animator& a) { return a.object_id == obj_id; });
  take_out_of_order(order, offscreen_orders, obj_id);
  obj_root.erase(obj_id);
  log_cmd(existed ? fmt::format("SCENE: Removed object {}", obj_id)
                  : fmt::format("SCENE: REMOVE requested for missing object {}", obj_id));
}

}  // namespace ostrelws
