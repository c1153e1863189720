/*
 * Gathers what a document needs in one pass over the scene, so that all its parts show the same
 * moment. The on-screen objects come first because the panel step works out from them which
 * texture and font slots are in use. The image, font and texture caches give sizes and digests,
 * not their bytes, which keeps the time under the lock short.
 */
#include "viewer/snapshot_copy.h"

#include "protocol/vocabulary.h"
#include "scene/roots.h"

namespace ostrelws {

namespace {

// Appends to `out`, so calls for several targets build one list. An id listed twice is copied
// twice; build_document deals with that.
void copy_listed(const Scene& scene, const std::vector<uint16_t>& order, std::vector<DrawObject>& out) {
  out.reserve(out.size() + order.size());
  for (const uint16_t id : order) {
    if (is_root(id)) continue;
    if (auto it = scene.tree.objects.find(id); it != scene.tree.objects.end()) out.push_back(it->second);
  }
}

PanelCopy copy_panels(const Scene& scene, const std::set<int>& texture_slots, const std::set<int>& font_slots) {
  PanelCopy panels;
  for (const auto& [slot, bytes] : scene.images.slots) panels.cached_images.emplace_back(slot, bytes.size());
  if (scene.images.np) panels.np_image = scene.images.np->size();
  // The slots come in as sets, so each is listed once, in ascending order, however many objects
  // use it. A slot without a picture is skipped, and the user texture test is separate, so one
  // slot can land in both lists.
  for (int slot : texture_slots) {
    if (const TexturePicture* picture = scene.textures.picture(slot)) {
      panels.active_textures.push_back({slot, picture->digest, picture->bytes.size()});
    }
    if (scene.user_textures.contains(slot)) panels.user_texture_slots.push_back(slot);
  }
  for (const auto& [slot, bytes] : scene.fonts.slots) panels.cached_fonts.emplace_back(slot, bytes.size());
  for (int slot : font_slots) {
    if (const Bytes* font = scene.fonts.bound(slot)) {
      auto label = scene.fonts.labels.find(slot);
      panels.active_fonts.push_back(
          {slot, font->size(), label != scene.fonts.labels.end() ? label->second : std::string()});
    }
  }
  for (const auto& [key, upload] : scene.uploads) panels.uploads.push_back(upload);
  return panels;
}

}  // namespace

SceneCopy copy_scene(const AppState& app, bool with_panels) {
  const Scene& scene = app.scene;
  SceneCopy copy;
  copy.viewport = {scene.viewport_x, scene.viewport_y, scene.viewport_w, scene.viewport_h};
  copy.onscreen.reserve(scene.tree.order.size());
  copy_listed(scene, scene.tree.order, copy.onscreen);
  copy.sim_quat = scene.device.sim_quat;

  std::set<int> targets;
  for (const auto& [slot, texture] : scene.user_textures) {
    // This range check is what makes the array index below valid. The set also merges user
    // textures that share a target.
    if (texture.target >= 0 && texture.target < static_cast<int>(OFFSCREEN_ROOT_IDS.size())) {
      targets.insert(texture.target);
    }
  }
  for (int target : targets) {
    const uint16_t root = OFFSCREEN_ROOT_IDS[static_cast<std::size_t>(target)];
    auto list = scene.tree.offscreen_orders.find(root);
    // A target with no list of its own still gets an entry holding just its root. The reference is
    // used up before the next emplace_back, which may move the elements.
    OffscreenTarget& out = copy.offscreen_targets.emplace_back(
        OffscreenTarget{target, list != scene.tree.offscreen_orders.end() ? list->second : std::vector<uint16_t>{root}});
    copy_listed(scene, out.order, copy.offscreen);
  }

  for (const auto& [slot, texture] : scene.textures) {
    if (texture.picture) copy.textures.digests.emplace(slot, texture.picture->digest);
  }
  copy.textures.video_slots = scene.textures.video_slots();
  for (const auto& [slot, video] : scene.videos) copy.textures.video_seq.emplace(slot, video.seq);
  copy.textures.user_textures = scene.user_textures;

  copy.animators.reserve(scene.animators.size());
  for (const auto& [id, animator] : scene.animators) copy.animators.emplace_back(id, animator);

  // Looks at on-screen objects only: a slot used just by an off-screen object does not count as
  // active.
  if (with_panels) {
    std::set<int> texture_slots;
    std::set<int> font_slots;
    for (const DrawObject& obj : copy.onscreen) {
      if (obj.texture_slot != SLOT_INVALID) texture_slots.insert(obj.texture_slot);
      if (obj.font_slot != SLOT_INVALID) font_slots.insert(obj.font_slot);
    }
    copy.panels = copy_panels(scene, texture_slots, font_slots);
  }
  copy.status = read_status_values(app);
  copy.total_commands = app.replay.loaded_commands.size();
  return copy;
}

}  // namespace ostrelws
