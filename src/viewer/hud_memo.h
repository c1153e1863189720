#pragma once
// What the HUD renderer of one scene draws again frame after frame, kept between frames:
// text pictures per font slot, drawn afresh when the slot's font is no longer the one they
// were drawn with, and decoded pictures of static textures by their URL's digest, which
// names their content.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "codecs/rgba_image.h"
#include "render/render_sources.h"

namespace ostrelws {

class Scene;

inline constexpr std::size_t HUD_MEMO_MAX_TEXTS = 4096;
inline constexpr std::size_t HUD_MEMO_MAX_TEXTURES = 32;

class HudMemo {
 public:
  // The text's picture in the slot's font (takes the scene lock); none when the slot has
  // no font or the text draws nothing.
  std::optional<render::TextPicture> text(Scene& scene, const render::TextRequest& request);
  // The picture of a static texture's URL, `decode` called once per slot and digest.
  std::optional<RgbaImage> texture(int slot, const std::string& digest,
                                   const std::function<std::optional<RgbaImage>()>& decode);

 private:
  using TextKey = std::tuple<std::string, int64_t, int64_t, uint32_t>;  // text, scale, alignment, colour
  struct Font {
    std::string bytes;
    std::map<TextKey, std::optional<render::TextPicture>> pictures;
  };
  std::shared_ptr<Font> font_of(Scene& scene, int slot);

  std::mutex mutex_;
  std::map<int, std::shared_ptr<Font>> fonts_;
  std::size_t text_count_ = 0;
  std::map<std::pair<int, std::string>, std::optional<RgbaImage>> textures_;
};

}  // namespace ostrelws
