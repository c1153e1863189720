/*
 * Resolves a slot and URL digest to a picture in two steps: everything needed is copied under the
 * scene lock, then hashing, unpacking and video decoding start from that copy with the lock
 * released. Video slots go to video_frame_bytes, the others through the memo.
 */
#include "viewer/texture_lookup.h"

#include <mutex>

#include "base/util.h"
#include "scene/scene.h"
#include "viewer/texture_bytes.h"

namespace ostrelws {
namespace {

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
  // A frame may remain on a slot that is no longer video; texture_bytes then prefers it to the
  // upload.
  if (const VideoSlot* video = scene.videos.find(slot); video && video->decoded_png) {
    copy.source.decoded_png.emplace(video->decoded_png->begin(), video->decoded_png->end());
  }
  copy.dynamic = copy.source.is_video || scene.user_textures.count(slot) > 0;
  return copy;
}

}  // namespace

std::optional<SlotPicture> slot_picture(Scene& scene, VideoDecoders& decoders, TexturePictures& pictures, int slot,
                                        const std::string& digest) {
  const auto copy = copy_slot(scene, slot);
  if (!copy) return std::nullopt;
  const std::string& data = copy->source.data;
  // Dynamic slots skip the check because their content changes while the URL stays the same. For
  // static ones, passing it also ensures that the memo key matches the bytes handed to compute.
  if (!copy->dynamic && _short_digest(ByteView(reinterpret_cast<const uint8_t*>(data.data()), data.size())) != digest) {
    return std::nullopt;
  }
  // A video URL is not memoized: its picture may be decoded a moment after the first ask.
  TextureBody found =
      copy->source.is_video
          ? video_frame_bytes(decoders, pictures.decode_locks, scene, slot, copy->source.decoded_png)
          : pictures.memo.get(slot, digest, [&] { return texture_bytes(copy->source); });
  return SlotPicture{std::move(found), copy->dynamic};
}

}  // namespace ostrelws
