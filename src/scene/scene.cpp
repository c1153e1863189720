#include "scene/scene.h"


#include <fmt/format.h>

#include "protocol/debug_log.h"
#include "scene/roots.h"
#include "scene/stock_fonts.h"

namespace ostrelws {
namespace {

std::string count_key(int obj_type) {
  auto it = OBJ_TYPE_NAMES.find(obj_type);
  return it != OBJ_TYPE_NAMES.end() ? std::string(it->second) : fmt::format("typ_{}", obj_type);
}

}  // namespace

Scene::Scene() {
  _create_roots();
  _register_stock_fonts();
}

void Scene::_create_roots() {
  objects.emplace(DRAW_OBJ_ID_ROOT_SCREEN, DrawObject{.object_id = DRAW_OBJ_ID_ROOT_SCREEN});
  obj_root[DRAW_OBJ_ID_ROOT_SCREEN] = DRAW_OBJ_ID_ROOT_SCREEN;
  order = {DRAW_OBJ_ID_ROOT_SCREEN};
  for (uint16_t root : OFFSCREEN_ROOT_IDS) {
    objects.emplace(root, DrawObject{.object_id = root});
    obj_root[root] = root;
    offscreen_orders[root] = {root};
  }
}

void Scene::_register_stock_fonts() {
  for (const auto& [slot, data] : load_stock_fonts()) {
    fonts_active[slot] = data;
    fonts.labels[slot] = "stock";
  }
}

void Scene::reset() {
  objects.clear();
  obj_root.clear();
  offscreen_orders.clear();
  obj_counts.clear();
  _create_roots();

  user_textures.clear();
  animators.clear();
  uploads.clear();
  cache_to_target.clear();
  images.waiting.clear();

  images.np.reset();
  textures.clear();
  fonts_active.clear();
  _register_stock_fonts();

  video_slots.clear();

  enabled_devices.clear();
  auto_brightness_enabled = false;

  viewport_x = 0.0;
  viewport_y = 0.0;
  viewport_w = DISPLAY_WIDTH;
  viewport_h = DISPLAY_HEIGHT;
  frame_count = 0;
  virt_time = 0.0;
  anim_accumulator = 0.0;
}

DrawObject& Scene::ensure_obj(uint16_t obj_id) {
  auto [it, created] = objects.try_emplace(obj_id, DrawObject{.object_id = obj_id});
  if (created && log_switches().LOG_CMDS) {
    _dlog(fmt::format("✅ SCENE: Created NEW object id={}", obj_id));
  }
  return it->second;
}

void Scene::update_obj_type_count(const DrawObject& obj, int new_type) {
  if (obj.obj_type != OBJ_TYPE_INVALID) {
    if (auto it = obj_counts.find(count_key(obj.obj_type)); it != obj_counts.end()) {
      if (--it->second <= 0) obj_counts.erase(it);
    }
  }
  if (new_type != OBJ_TYPE_INVALID) ++obj_counts[count_key(new_type)];
}

void Scene::set_user_texture(int slot, int flags, int target, int w, int h) {
  const bool double_buffer = (flags & 0x02) != 0;
  if (double_buffer) {
    _dlog(fmt::format("USER_TEXTURE slot={}: double-buffered (v46)", slot));
  }
  if (target == SLOT_INVALID || w <= 0 || h <= 0) {
    user_textures.erase(slot);
    return;
  }
  user_textures[slot] = UserTexture{.slot = slot,
                                    .target = target,
                                    .w = w,
                                    .h = h,
                                    .transparent = (flags & 0x01) != 0,
                                    .double_buffer = double_buffer};
}

}  // namespace ostrelws
