#include "viewer/hud_sources.h"

#include <exception>
#include <mutex>
#include <string>

#include "app/app_state.h"
#include "codecs/png_codec.h"
#include "viewer/text_pictures.h"
#include "viewer/texture_bytes.h"
#include "viewer/texture_lookup.h"

namespace ostrelws {
namespace {

std::optional<RgbaImage> decoded(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  try {
    return decode_rgba(bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<render::TextPicture> text_for(Scene& scene, const render::TextRequest& request) {
  if (request.text.empty()) return std::nullopt;
  const TextQuery query{request.font_slot, request.text, scale_milli_of(request.scale), request.alignment,
                        request.colour};
  const FontCopy font = copy_font(scene, query.font_slot);
  if (font.bytes.empty()) return std::nullopt;
  RasterText picture = text_picture(font, query);
  if (picture.image.w == 0) return std::nullopt;
  return render::TextPicture{std::move(picture.image), picture.dx, picture.dy};
}

// What the page would be served at the URL: a dynamic slot without a picture yet shows
// the transparent placeholder, which still counts as the object's picture.
std::optional<RgbaImage> texture_for(Scene& scene, VideoDecoders& decoders, TexturePictures& pictures,
                                     const render::TextureRequest& request) {
  const auto picture = slot_picture(scene, decoders, pictures, request.slot, request.key);
  if (!picture) return std::nullopt;
  if (picture->found.body.empty()) {
    return picture->dynamic ? decoded(dynamic_placeholder_png()) : std::nullopt;
  }
  return decoded(picture->found.body);
}

}  // namespace

render::RenderSources hud_sources(Scene& scene, VideoDecoders& decoders, TexturePictures& pictures) {
  return {[&scene](const render::TextRequest& request) { return text_for(scene, request); },
          [&scene, &decoders, &pictures](const render::TextureRequest& request) {
            return texture_for(scene, decoders, pictures, request);
          }};
}

std::optional<RgbaImage> camera_background(AppState& app) {
  std::string jpeg;
  if (app.viewer.camera_bg_active) {
    std::lock_guard lock(app.viewer.camera_bg_mutex);
    if (app.viewer.camera_bg_frame) jpeg.assign(app.viewer.camera_bg_frame->begin(), app.viewer.camera_bg_frame->end());
  }
  if (jpeg.empty()) {
    std::lock_guard lock(app.scene.lock.for_reading);
    if (const auto& preview = app.scene.device.camera_preview_jpeg) jpeg.assign(preview->begin(), preview->end());
  }
  return decoded(jpeg);
}

}  // namespace ostrelws
