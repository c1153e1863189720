/*
 * Turns normalised text requests into pictures. The font is copied out of the scene under its
 * lock, so digesting and drawing work on the copy and never hold the scene up.
 */
#include "viewer/text_pictures.h"

#include <cmath>
#include <mutex>

#include "base/util.h"
#include "scene/scene.h"

namespace ostrelws {

int64_t scale_milli_of(double scale) {
  // 0.75 gives 750, while 0.0004 rounds to 0 and so falls back to 1000. The upper bound keeps the
  // cast within int64_t.
  const double milli = std::round(scale * 1000.0);
  // Non-finite or absurd scales fall back like any scale that makes no sense.
  return std::isfinite(milli) && milli > 0 && milli < 1e12 ? static_cast<int64_t>(milli) : 1000;
}

const Bytes* slot_font(const Scene& scene, int slot) {
  if (const Bytes* font = scene.fonts.bound(slot)) return font;
  const TexturePicture* picture = scene.textures.picture(slot);
  return picture != nullptr ? &picture->bytes : nullptr;
}

FontCopy copy_font(Scene& scene, int slot) {
  FontCopy copy;
  {
    std::lock_guard lock(scene.lock.for_reading);
    if (const Bytes* found = slot_font(scene, slot)) copy.bytes.assign(found->begin(), found->end());
  }
  if (!copy.bytes.empty()) {
    copy.digest = _short_digest(ByteView(reinterpret_cast<const uint8_t*>(copy.bytes.data()), copy.bytes.size()));
  }
  return copy;
}

RasterText text_picture(const FontCopy& font, const TextQuery& q) {
  // Only the low eight bits of the alignment reach the rasteriser: 257 draws like 1, and -1 like
  // 255.
  return render_text_rgba(font.bytes, q.text, static_cast<double>(q.scale_milli) / 1000.0,
                          static_cast<int>(q.alignment & 0xFF), q.colour);
}

RenderedText text_picture_png(const FontCopy& font, const TextQuery& q) {
  return render_text_png(font.bytes, q.text, static_cast<double>(q.scale_milli) / 1000.0,
                         static_cast<int>(q.alignment & 0xFF), q.colour);
}

}  // namespace ostrelws
