/*
 * Looks up HUD pictures under a mutex, draws or decodes a missing one with the mutex released,
 * then takes it again to store the result, so slow work holds up no other lookup. Text pictures
 * belong to a shared copy of their slot's font, which lets a drawing finish with the old bytes
 * while the slot gets another font.
 */
#include "viewer/hud_memo.h"

#include <algorithm>

#include "scene/scene.h"
#include "viewer/text_pictures.h"

namespace ostrelws {

std::shared_ptr<HudMemo::Font> HudMemo::font_of(Scene& scene, int slot) {
  // The lock order is the scene first, then mutex_. Both are held until the font bytes are
  // compared and copied.
  std::lock_guard scene_lock(scene.lock.for_reading);
  const Bytes* bytes = slot_font(scene, slot);
  std::lock_guard lock(mutex_);
  if (bytes == nullptr) {
    fonts_.erase(slot);
    return nullptr;
  }
  std::shared_ptr<Font>& font = fonts_[slot];
  // Compared by content, so a slot loaded again with the same bytes keeps its pictures.
  const bool same = font && font->bytes.size() == bytes->size() &&
                    std::equal(bytes->begin(), bytes->end(), reinterpret_cast<const uint8_t*>(font->bytes.data()));
  if (!same) {
    // Pictures drawn with another font are kept by whoever still holds the old one, not here.
    if (font) text_count_ -= font->pictures.size();
    font = std::make_shared<Font>();
    font->bytes.assign(bytes->begin(), bytes->end());
  }
  return font;
}

std::optional<render::TextPicture> HudMemo::text(Scene& scene, const render::TextRequest& request) {
  if (request.text.empty()) return std::nullopt;
  const std::shared_ptr<Font> font = font_of(scene, request.font_slot);
  if (!font) return std::nullopt;
  const TextQuery query{request.font_slot, request.text, scale_milli_of(request.scale), request.alignment,
                        request.colour};
  TextKey key{query.text, query.scale_milli, query.alignment, query.colour};
  {
    std::lock_guard lock(mutex_);
    if (const auto it = font->pictures.find(key); it != font->pictures.end()) return it->second;
  }
  RasterText drawn = text_picture(FontCopy{.bytes = font->bytes}, query);
  // A text that draws nothing is stored as an empty entry, so it is not drawn again either.
  std::optional<render::TextPicture> picture;
  if (drawn.image.w > 0) {
    picture = render::TextPicture{std::make_shared<const RgbaImage>(std::move(drawn.image)), drawn.dx, drawn.dy};
  }
  std::lock_guard lock(mutex_);
  // A text that changes every frame (a clock, a counter) must not grow the memo without end.
  if (text_count_ >= HUD_MEMO_MAX_TEXTS) {
    for (auto& [slot, each] : fonts_) each->pictures.clear();
    text_count_ = 0;
  }
  // A font replaced meanwhile keeps its pictures out of the memo.
  const auto current = fonts_.find(request.font_slot);
  // When two threads drew the same text, the second emplace inserts nothing and the count must
  // stay as it is.
  if (current != fonts_.end() && current->second == font && font->pictures.emplace(std::move(key), picture).second) {
    ++text_count_;
  }
  return picture;
}

std::optional<RgbaImage> HudMemo::texture(int slot, const std::string& digest,
                                          const std::function<std::optional<RgbaImage>()>& decode) {
  const auto key = std::make_pair(slot, digest);
  {
    std::lock_guard lock(mutex_);
    if (const auto it = textures_.find(key); it != textures_.end()) return it->second;
  }
  std::optional<RgbaImage> picture = decode();
  std::lock_guard lock(mutex_);
  if (textures_.size() >= HUD_MEMO_MAX_TEXTURES) textures_.clear();
  // A failed decode is stored too and not tried again while the entry lasts.
  textures_.emplace(key, picture);
  return picture;
}

}  // namespace ostrelws
