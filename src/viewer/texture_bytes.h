#pragma once
// What the page is shown for a texture slot: the upload as the browser can display it.
#include <optional>
#include <string>

#include "viewer/texture_memo.h"

namespace ostrelws {

// Copied from the scene under its lock; the decoding runs on this copy.
struct TextureSource {
  std::string data;                        // the slot's active texture bytes
  bool is_video = false;
  std::optional<std::string> decoded_png;  // the slot's last decoded video frame
};

// Drops a cache upload's CRC trailer, unpacks packed PNGs; a stopped video keeps showing
// its last frame. Running video slots are served by video_frame_bytes instead.
TextureBody texture_bytes(const TextureSource& source);

// 1 x 1 fully transparent RGBA PNG: what a dynamic slot shows before it has a picture.
const std::string& dynamic_placeholder_png();

}  // namespace ostrelws
