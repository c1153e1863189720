#include "viewer/texture_routes.h"

#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/util.h"
#include "viewer/texture_bytes.h"
#include "viewer/texture_memo.h"
#include "viewer/video_frames.h"

namespace ostrelws {
namespace {

constexpr const char* STATIC_CACHE_CONTROL = "public, max-age=31536000, immutable";

std::optional<int> parse_slot(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ByteView as_bytes(const std::string& s) { return ByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

http::Response not_found() { return http::Response::bytes("", "text/plain", 404); }

struct SlotCopy {
  TextureSource source;
  bool dynamic = false;
};

std::optional<SlotCopy> copy_slot(Scene& scene, int slot) {
  std::lock_guard lock(scene.lock.for_reading);
  const TexturePicture* picture = scene.textures.picture(slot);
  if (!picture || picture->bytes.empty()) return std::nullopt;
  SlotCopy copy;
  copy.source.data.assign(picture->bytes.begin(), picture->bytes.end());
  copy.source.is_video = scene.textures.is_video(slot);
  if (const VideoSlot* video = scene.videos.find(slot); video && video->decoded_png) {
    copy.source.decoded_png.emplace(video->decoded_png->begin(), video->decoded_png->end());
  }
  copy.dynamic = copy.source.is_video || scene.user_textures.count(slot) > 0;
  return copy;
}

http::Response serve_texture(AppState& app, TextureMemo& memo, FallbackDecodeLocks& decode_locks,
                             const http::Request& request) {
  const auto slot = parse_slot(request.params.at("slot"));
  if (!slot) return not_found();
  const std::string& digest = request.params.at("digest");
  const auto copy = copy_slot(app.scene, *slot);
  if (!copy) return not_found();
  // An outdated URL must never show new content.
  if (!copy->dynamic && _short_digest(as_bytes(copy->source.data)) != digest) return not_found();
  // A video URL is not memoized: its picture may be decoded a moment after the first ask.
  TextureBody found =
      copy->source.is_video
          ? video_frame_bytes(app.video_decoders, decode_locks, app.scene, *slot, copy->source.decoded_png)
          : memo.get(*slot, digest, [&] { return texture_bytes(copy->source); });
  if (found.body.empty()) {
    if (!copy->dynamic) return not_found();
    found = {dynamic_placeholder_png(), "image/png"};
  }
  http::Response response = http::Response::bytes(std::move(found.body), found.media_type);
  if (copy->dynamic) {
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("ETag", "\"" + _short_digest(as_bytes(response.body)) + "\"");
  } else {
    response.headers.emplace_back("Cache-Control", STATIC_CACHE_CONTROL);
    response.headers.emplace_back("ETag", "\"" + digest + "\"");
  }
  return response;
}

}  // namespace

void register_texture_routes(http::Router& router, AppState& app) {
  auto memo = std::make_shared<TextureMemo>();
  auto decode_locks = std::make_shared<FallbackDecodeLocks>();
  router.add_worker("GET", "/texture/{slot}/{digest}", [&app, memo, decode_locks](http::Request& request) {
    return serve_texture(app, *memo, *decode_locks, request);
  });
}

}  // namespace ostrelws
