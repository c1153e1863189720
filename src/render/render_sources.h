#pragma once
// Where the renderer gets pixels it cannot draw itself: text pictures drawn with the
// glasses' fonts and the pictures bound to texture slots. The viewer fills these with the
// functions behind /text and /texture; an offline renderer with its own scene's.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "codecs/rgba_image.h"

namespace ostrelws::render {

// What the page puts in its /text request for a text object.
struct TextRequest {
  int font_slot = 0;
  std::string text;  // UTF-8, not empty
  double scale = 1.0;
  int64_t alignment = 0;
  uint32_t colour = 0xFFFFFFFFu;  // ARGB, always opaque: the object's alpha fades the picture
};

// Straight RGBA pixels; (dx, dy) is the picture's top-left relative to the text's anchor.
// Shared, so that a source keeping its pictures between frames hands out the same one, which
// a renderer drawing frame after frame then prepares once.
struct TextPicture {
  std::shared_ptr<const RgbaImage> image;
  double dx = 0.0;
  double dy = 0.0;
};

// The path of an object's "textureUrl": /texture/{slot}/{key}.
struct TextureRequest {
  int slot = 0;
  std::string key;  // the digest, or "v" and a sequence number for a video slot
};

struct RenderSources {
  std::function<std::optional<TextPicture>(const TextRequest&)> text;
  std::function<std::optional<RgbaImage>(const TextureRequest&)> texture;
};

}  // namespace ostrelws::render
