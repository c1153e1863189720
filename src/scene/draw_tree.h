#pragma once
// The display objects and their draw order: one list per root (the screen and four
// offscreen buffers), each headed by its root. Every placed object sits in exactly one
// list, the one `obj_root` names; `obj_counts` counts the objects by type name.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/draw_object.h"

namespace ostrelws {

class DebugLog;

struct DrawTree {
  std::unordered_map<uint16_t, DrawObject> objects;
  std::vector<uint16_t> order;  // the screen's list
  std::map<uint16_t, std::vector<uint16_t>> offscreen_orders;
  std::unordered_map<uint16_t, uint16_t> obj_root;
  std::map<std::string, int> obj_counts;

  explicit DrawTree(DebugLog& log) : log_(log) { plant_roots(); }

  // Only the five roots, as a freshly connected display has them.
  void reset();
  // No object at all, the roots' own records included; every list keeps its root's id.
  void clear();

  // The object with that id, created unplaced with defaults when missing.
  DrawObject& ensure_obj(uint16_t obj_id);
  // Moves the object's type count to `new_type`; the caller then stores the type.
  void update_obj_type_count(const DrawObject& obj, int new_type);
  // Places (or moves) an object in the draw order of the root `after_id` points at.
  void insert_after(uint16_t obj_id, uint16_t after_id);
  // Takes one object out of the tree and its list; false when there was none.
  bool erase(uint16_t obj_id);
  // The ids a root's list holds after the root itself.
  std::vector<uint16_t> members(uint16_t root_id) const;
  // The root's list holds the root alone again; its members' records are the caller's.
  void empty_list(uint16_t root_id);

 private:
  void plant_roots();

  DebugLog& log_;
};

}  // namespace ostrelws
