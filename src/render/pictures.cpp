/*
 * Finds the surface an object shows and keeps results in maps, so that a source is asked once per
 * URL or text key. Failed lookups stay as null entries and are not retried by the same Pictures.
 * Text surfaces can also be kept in the FrameMemory, when one is given, and there they outlive
 * this object.
 */
#include "render/pictures.h"

#include <charconv>

namespace ostrelws::render {
namespace {

constexpr std::string_view TEXTURE_PREFIX = "/texture/";

}  // namespace

std::optional<TextureRequest> texture_request_of(std::string_view url) {
  // An absolute URL is cut down to its path; /texture/3/abc then gives slot 3 and key abc.
  if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
    const auto path = url.find('/', scheme + 3);
    if (path == std::string_view::npos) return std::nullopt;
    url.remove_prefix(path);
  }
  if (!url.starts_with(TEXTURE_PREFIX)) return std::nullopt;
  url.remove_prefix(TEXTURE_PREFIX.size());
  const auto slash = url.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  TextureRequest request;
  const auto [end, ec] = std::from_chars(url.data(), url.data() + slash, request.slot);
  // The whole part before the slash must be a number that fits the slot, so 3x is refused.
  if (ec != std::errc() || end != url.data() + slash) return std::nullopt;
  request.key = std::string(url.substr(slash + 1));
  // A key with a further path part, a query or a fragment is refused rather than cut short.
  if (request.key.empty() || request.key.find_first_of("/?#") != std::string::npos) return std::nullopt;
  return request;
}

cairo_surface_t* Pictures::texture_for(const DocObject& o) {
  if (!o.texture_slot || *o.texture_slot == NO_SLOT) return nullptr;
  if (const auto buffer = buffers_.find(*o.texture_slot); buffer != buffers_.end()) return buffer->second.get();
  if (o.texture_url.empty()) return nullptr;
  auto [it, fresh] = textures_.try_emplace(o.texture_url);
  if (fresh && sources_.texture) {
    if (const auto request = texture_request_of(o.texture_url)) {
      if (const auto image = sources_.texture(*request); image && image->w > 0 && image->h > 0) {
        it->second = surface_from_rgba(*image);
      }
    }
  }
  return it->second.get();
}

const TextSurface* Pictures::text_for(const DocObject& o) {
  // Asked for opaque: the object's alpha fades the picture when it is drawn.
  const uint32_t colour = o.color | 0xFF000000u;
  // With alpha forced opaque, texts that differ only in alpha share one entry.
  auto [it, fresh] = texts_.try_emplace(TextKey{o.font_slot, o.text, o.text_scale, o.text_align, colour});
  if (fresh && sources_.text) {
    const auto picture = sources_.text(TextRequest{o.font_slot, o.text, o.text_scale, o.text_align, colour});
    if (picture && picture->image && picture->image->w > 0 && picture->image->h > 0) {
      it->second = TextSurface{text_surface(picture->image), picture->dx, picture->dy};
    }
  }
  // Map entries do not move, so this pointer stays valid while later texts are added.
  return it->second ? &*it->second : nullptr;
}

Surface Pictures::text_surface(const std::shared_ptr<const RgbaImage>& picture) {
  if (kept_ == nullptr) return surface_from_rgba(*picture);
  FrameMemory::TextSurface& kept = kept_->texts[picture.get()];
  // The same address may be a new picture once the old one is gone.
  if (!kept.surface || kept.picture.lock() != picture) {
    kept.picture = picture;
    kept.surface.reset(surface_from_rgba(*picture).release());
  }
  // Marks the surface as used in this frame; render_scene erases entries whose number is older.
  kept.frame = kept_->frame;
  // The added reference lets this object and the frame memory each release the surface on their
  // own.
  return Surface(cairo_surface_reference(kept.surface.get()));
}

// A later buffer for the same slot replaces the earlier one.
void Pictures::add_buffer(int slot, Surface buffer) { buffers_[slot] = std::move(buffer); }

}  // namespace ostrelws::render
