/*
 * Connects the HUD renderer's requests to the scene: text goes to the memo, textures go through
 * the slot lookup and then the memo or a fresh decode. Pictures that are absent or fail to decode
 * come back as none instead of an exception.
 */
#include "viewer/hud_sources.h"

#include <exception>
#include <mutex>
#include <string>

#include "app/app_state.h"
#include "codecs/png_codec.h"
#include "viewer/texture_bytes.h"
#include "viewer/texture_lookup.h"

namespace ostrelws {
namespace {

// A damaged picture must not abort the whole frame, so a decoder's exception becomes none.
std::optional<RgbaImage> decoded(const std::string& bytes) {
  if (bytes.empty()) return std::nullopt;
  try {
    return decode_rgba(bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// What the page would be served at the URL: a dynamic slot without a picture yet shows
// the transparent placeholder, which still counts as the object's picture.
std::optional<RgbaImage> texture_for(Scene& scene, VideoDecoders& decoders, TexturePictures& pictures, HudMemo& memo,
                                     const render::TextureRequest& request) {
  const auto picture = slot_picture(scene, decoders, pictures, request.slot, request.key);
  if (!picture) return std::nullopt;
  if (picture->found.body.empty()) {
    // A static slot with an empty body has no picture at all, so the placeholder is for dynamic
    // slots alone.
    return picture->dynamic ? decoded(dynamic_placeholder_png()) : std::nullopt;
  }
  // A dynamic slot's picture can change under the same key, so it bypasses the memo and is decoded
  // on each request.
  if (picture->dynamic) return decoded(picture->found.body);
  // A static slot's URL names its content: decoded once.
  return memo.texture(request.slot, request.key, [&picture] { return decoded(picture->found.body); });
}

}  // namespace

render::RenderSources hud_sources(Scene& scene, VideoDecoders& decoders, TexturePictures& pictures, HudMemo& memo) {
  return {[&scene, &memo](const render::TextRequest& request) { return memo.text(scene, request); },
          [&scene, &decoders, &pictures, &memo](const render::TextureRequest& request) {
            return texture_for(scene, decoders, pictures, memo, request);
          }};
}

std::optional<RgbaImage> camera_background(AppState& app) {
  std::string jpeg;
  // Each lock is held just long enough to copy the JPEG, and decoding waits until both are
  // released.
  if (app.viewer.camera_bg_active) {
    std::lock_guard lock(app.viewer.camera_bg_mutex);
    if (app.viewer.camera_bg_frame) jpeg.assign(app.viewer.camera_bg_frame->begin(), app.viewer.camera_bg_frame->end());
  }
  // Also reached when mirroring is active but no frame has arrived yet.
  if (jpeg.empty()) {
    std::lock_guard lock(app.scene.lock.for_reading);
    if (const auto& preview = app.scene.device.camera_preview_jpeg) jpeg.assign(preview->begin(), preview->end());
  }
  return decoded(jpeg);
}

}  // namespace ostrelws
