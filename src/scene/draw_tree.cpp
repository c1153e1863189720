/*
 * Keeps object records, per-root draw lists, the object-to-root map and the type counts in step.
 * `ensure_obj` creates a record that belongs to no list until `insert_after` places it, and
 * `erase` undoes both. Index 0 of a list is its root, so insertion and `members` work from index
 * 1.
 */
#include "scene/draw_tree.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/debug_log.h"
#include "protocol/vocabulary.h"
#include "scene/roots.h"

namespace ostrelws {
namespace {

// Types without a name still get a distinct key, such as "typ_99" for an unnamed 99.
std::string count_key(int obj_type) {
  auto it = OBJ_TYPE_NAMES.find(obj_type);
  return it != OBJ_TYPE_NAMES.end() ? std::string(it->second) : fmt::format("typ_{}", obj_type);
}

bool erase_id(std::vector<uint16_t>& list, uint16_t id) {
  auto it = std::find(list.begin(), list.end(), id);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// The screen list first, then the first offscreen list that holds the id.
void take_out_of_order(std::vector<uint16_t>& order,
                       std::map<uint16_t, std::vector<uint16_t>>& offscreen_orders, uint16_t id) {
  if (erase_id(order, id)) return;
  for (auto& [root, list] : offscreen_orders) {
    if (erase_id(list, id)) return;
  }
}

}  // namespace

void DrawTree::plant_roots() {
  objects.emplace(DRAW_OBJ_ID_ROOT_SCREEN, DrawObject{.object_id = DRAW_OBJ_ID_ROOT_SCREEN});
  obj_root[DRAW_OBJ_ID_ROOT_SCREEN] = DRAW_OBJ_ID_ROOT_SCREEN;
  order = {DRAW_OBJ_ID_ROOT_SCREEN};
  for (uint16_t root : OFFSCREEN_ROOT_IDS) {
    objects.emplace(root, DrawObject{.object_id = root});
    obj_root[root] = root;
    offscreen_orders[root] = {root};
  }
}

// `order` needs no clearing, since `plant_roots` assigns it whole.
void DrawTree::reset() {
  objects.clear();
  obj_root.clear();
  offscreen_orders.clear();
  obj_counts.clear();
  plant_roots();
}

void DrawTree::clear() {
  objects.clear();
  order = {DRAW_OBJ_ID_ROOT_SCREEN};
  for (uint16_t root : OFFSCREEN_ROOT_IDS) offscreen_orders[root] = {root};
  obj_root.clear();
  obj_counts.clear();
}

DrawObject& DrawTree::ensure_obj(uint16_t obj_id) {
  auto [it, created] = objects.try_emplace(obj_id, DrawObject{.object_id = obj_id});
  if (created && log_.switches.LOG_CMDS) {
    log_(fmt::format("✅ SCENE: Created NEW object id={}", obj_id));
  }
  return it->second;
}

void DrawTree::update_obj_type_count(const DrawObject& obj, int new_type) {
  if (obj.obj_type != OBJ_TYPE_INVALID) {
    if (auto it = obj_counts.find(count_key(obj.obj_type)); it != obj_counts.end()) {
      // An entry that reaches zero is dropped, so the map lists only types in use.
      if (--it->second <= 0) obj_counts.erase(it);
    }
  }
  if (new_type != OBJ_TYPE_INVALID) ++obj_counts[count_key(new_type)];
}

void DrawTree::insert_after(uint16_t obj_id, uint16_t after_id) {
  // A root heads its own list; moving it would leave that list headless.
  if (is_root(obj_id)) return;

  // Removed before the anchor is looked up, so an object placed after itself finds no anchor and
  // goes to the end.
  take_out_of_order(order, offscreen_orders, obj_id);

  uint16_t root = DRAW_OBJ_ID_ROOT_SCREEN;
  // Tested directly because `clear` empties `obj_root`, offscreen roots included. An `after_id`
  // without a known root keeps the object under its own root, or the screen if it has none.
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

  // With {root, 7, 9}, placing 5 after 7 gives {root, 7, 5, 9}; after DRAW_OBJ_ID_INVALID {root,
  // 5, 7, 9}; after DRAW_OBJ_ID_ALL, or an id not in the list, {root, 7, 9, 5}.
  auto pos = list->end();
  if (after_id == DRAW_OBJ_ID_INVALID) {
    pos = list->begin() + std::min<std::ptrdiff_t>(1, std::ssize(*list));
  } else if (after_id != DRAW_OBJ_ID_ALL) {
    if (auto anchor = std::find(list->begin(), list->end(), after_id); anchor != list->end()) {
      pos = anchor + 1;
    }
  }
  list->insert(pos, obj_id);
  obj_root[obj_id] = root;
}

bool DrawTree::erase(uint16_t obj_id) {
  auto it = objects.find(obj_id);
  const bool existed = it != objects.end();
  if (existed) {
    // Must precede the erase, which destroys the record that `it` refers to.
    update_obj_type_count(it->second, OBJ_TYPE_INVALID);
    objects.erase(it);
  }
  take_out_of_order(order, offscreen_orders, obj_id);
  obj_root.erase(obj_id);
  return existed;
}

std::vector<uint16_t> DrawTree::members(uint16_t root_id) const {
  const std::vector<uint16_t>* list = &order;
  if (root_id != DRAW_OBJ_ID_ROOT_SCREEN) {
    const auto it = offscreen_orders.find(root_id);
    if (it == offscreen_orders.end()) return {};
    list = &it->second;
  }
  // A copy, so callers can erase members while walking it; the minimum keeps an empty list from
  // being read past its end.
  return {list->begin() + std::min<std::ptrdiff_t>(1, std::ssize(*list)), list->end()};
}

void DrawTree::empty_list(uint16_t root_id) {
  (root_id == DRAW_OBJ_ID_ROOT_SCREEN ? order : offscreen_orders[root_id]) = {root_id};
}

}  // namespace ostrelws
