/*
 * Sets up the scene, returns it to its start state and keeps the table of user textures. Stock
 * fonts are bound at construction and again on every reset.
 */
#include "scene/scene.h"

#include <utility>

#include <fmt/format.h>

#include "scene/stock_fonts.h"

namespace ostrelws {

Scene::Scene(DebugLog& log, std::filesystem::path cache_dir) : log(log), cache_dir(std::move(cache_dir)) {
  _register_stock_fonts();
}

void Scene::_register_stock_fonts() { fonts.bind_stock(load_stock_fonts()); }

void Scene::reset() {
  tree.reset();

  user_textures.clear();
  animators.clear();
  uploads.clear();
  // Activations go, but `cache_index.crcs` and the image and font slots are not touched here, so
  // uploaded data outlives a reset.
  cache_index.activations.clear();
  images.waiting.clear();

  images.np.reset();
  textures.clear();
  _register_stock_fonts();

  videos.clear();

  device.reset();

  colour_held_until = 0.0;
  viewport_x = 0.0;
  viewport_y = 0.0;
  viewport_w = DISPLAY_WIDTH;
  viewport_h = DISPLAY_HEIGHT;
  frame_count = 0;
  virt_time = 0.0;
  anim_accumulator = 0.0;
}

void Scene::set_user_texture(int slot, int flags, int target, int w, int h) {
  const bool double_buffer = (flags & 0x02) != 0;
  if (double_buffer) {
    log(fmt::format("USER_TEXTURE slot={}: double-buffered (v46)", slot));
  }
  // An invalid target or an empty size unbinds the slot instead of storing a texture.
  if (target == SLOT_INVALID || w <= 0 || h <= 0) {
    user_textures.erase(slot);
    return;
  }
  // Replaces any earlier binding of the slot; flags 3 sets both `transparent` and `double_buffer`.
  user_textures[slot] = UserTexture{.slot = slot,
                                    .target = target,
                                    .w = w,
                                    .h = h,
                                    .transparent = (flags & 0x01) != 0,
                                    .double_buffer = double_buffer};
}

}  // namespace ostrelws
