#pragma once
// The picture behind a texture URL, for the /texture route and for the HUD renderer.
#include <optional>
#include <string>

#include "viewer/texture_memo.h"
#include "viewer/video_frames.h"

namespace ostrelws {

class Scene;
class VideoDecoders;

// What the texture pictures of one scene share: unpacked pictures and the video fallback's
// per-slot decode locks.
struct TexturePictures {
  TextureMemo memo;
  FallbackDecodeLocks decode_locks;
};

struct SlotPicture {
  TextureBody found;  // empty body: nothing to show yet
  bool dynamic = false;  // a video slot or a user texture: its picture changes under one URL
};

// None when the slot has no data, or when a static slot's digest is not the URL's (an
// outdated URL never shows new content).
std::optional<SlotPicture> slot_picture(Scene& scene, VideoDecoders& decoders, TexturePictures& pictures, int slot,
                                        const std::string& digest);

}  // namespace ostrelws
