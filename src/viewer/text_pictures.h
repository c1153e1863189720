#pragma once
// A text picture as /text serves it, for the route and for the HUD renderer alike: the
// request's normalised values, the font of a slot, the picture drawn with it.
#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "codecs/text_rasteriser.h"

namespace ostrelws {

class Scene;

struct TextQuery {
  int font_slot = 0;
  std::string text;
  int64_t scale_milli = 1000;
  int64_t alignment = 0;
  uint32_t colour = 0xFFFFFFFFu;
};

// A scale in thousandths, rounded; 1000 for a scale that is not positive or makes no sense.
int64_t scale_milli_of(double scale);

struct FontCopy {
  std::string bytes;  // empty: the slot has no font
  std::string digest = "none";
};

// The font bound to the slot, else the texture of the same slot number; null when there
// is neither. The caller holds the scene lock.
const Bytes* slot_font(const Scene& scene, int slot);

// slot_font's bytes and their digest; takes the scene lock.
FontCopy copy_font(Scene& scene, int slot);

// The alignment and scale as the rasteriser is handed them.
RasterText text_picture(const FontCopy& font, const TextQuery& q);
RenderedText text_picture_png(const FontCopy& font, const TextQuery& q);

}  // namespace ostrelws
