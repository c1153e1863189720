/*
 * Makes slot pictures and keeps the slot map free of records that have neither picture nor stream.
 * Lookups here answer null or false for an unknown slot and do not create a record.
 */
#include "scene/texture_slot.h"

#include "base/util.h"

namespace ostrelws {

TexturePicture picture_of(ByteView bytes) {
  return {.bytes = Bytes(bytes.begin(), bytes.end()),
          .digest = _short_digest(bytes),
          .mime = std::string(_mime_from_image_bytes(bytes))};
}

void TextureSlots::set_video(int slot, bool on) {
  if (on) {
    slots_[slot].is_video = true;
    return;
  }
  const auto it = slots_.find(slot);
  if (it == slots_.end()) return;
  it->second.is_video = false;
  // A picture outlives its stream, so the record goes only when there is none.
  if (!it->second.picture) slots_.erase(it);
}

void TextureSlots::drop_pictures() {
  // Records without a stream go first. Those left all have one, so taking their pictures next
  // cannot leave an empty record.
  std::erase_if(slots_, [](const auto& entry) { return !entry.second.is_video; });
  for (auto& [slot, texture] : slots_) texture.picture.reset();
}

const TexturePicture* TextureSlots::picture(int slot) const {
  const auto it = slots_.find(slot);
  return it == slots_.end() || !it->second.picture ? nullptr : &*it->second.picture;
}

bool TextureSlots::is_video(int slot) const {
  const auto it = slots_.find(slot);
  return it != slots_.end() && it->second.is_video;
}

std::set<int> TextureSlots::video_slots() const {
  std::set<int> slots;
  for (const auto& [slot, texture] : slots_) {
    if (texture.is_video) slots.insert(slot);
  }
  return slots;
}

}  // namespace ostrelws
