#pragma once
// What a video slot's texture URL shows: the slot decoder's newest picture, or else a
// picture decoded afresh from the newest IDR picture of the received stream.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "viewer/texture_memo.h"

namespace ostrelws {

class Scene;
class VideoDecoders;

// A fresh decode runs at most this often per slot, over at most this much stream.
inline constexpr int64_t VIDEO_FALLBACK_INTERVAL_MS = 140;
inline constexpr std::size_t VIDEO_FALLBACK_MAX_BYTES = 550'000;

// At most one fresh decode per slot at a time: one lock per slot, made on first use and kept.
class FallbackDecodeLocks {
 public:
  std::mutex& of(int slot);

 private:
  std::mutex guard_;
  std::map<int, std::unique_ptr<std::mutex>> locks_;
};

// `previous`: the slot's last decoded PNG as copied with the texture. Never waits for
// another request's decode: meanwhile the previous picture (or nothing) is answered.
TextureBody video_frame_bytes(VideoDecoders& decoders, FallbackDecodeLocks& decode_locks, Scene& scene, int slot,
                              const std::optional<std::string>& previous);

}  // namespace ostrelws
