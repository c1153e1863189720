#pragma once
// "textureUrl" and "sprite" of a textured object: where the page fetches the pixels of
// its texture slot, never the pixels themselves.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "scene/draw_object.h"
#include "scene/records.h"
#include "viewer/snapshot_writer.h"

namespace ostrelws {

class VideoUrlLog;

// What the URLs of one document are made from, copied from the scene under its lock.
struct TextureSources {
  std::string origin;                  // "http://{host}:{port}"
  std::map<int, std::string> digests;  // texture slot -> 16-hex digest of the active texture
  std::set<int> video_slots;
  std::map<int, int64_t> video_seq;
  std::map<int, UserTexture> user_textures;
  VideoUrlLog* video_urls = nullptr;  // where video URLs are reported; none: nowhere
};

// Appends "textureUrl" and, where the rules want it, "sprite" for an object whose
// texture_slot is set; objects without a texture get neither key. Video URLs are
// reported to `sources.video_urls`.
void write_texture_keys(JsonWriter& record, const DrawObject& obj, const TextureSources& sources);

}  // namespace ostrelws
