#pragma once
// What a texture slot shows: the picture bound to it and whether a video stream feeds it.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/bytes.h"

namespace ostrelws {

// An upload as received (an image with its upload trailer, or a video stream's newest
// chunk), with the digest that names it in texture URLs and its media type.
struct TexturePicture {
  Bytes bytes{};
  std::string digest{};
  std::string mime{};
};

// Digest and media type made from the bytes: the one way a slot's picture is made.
TexturePicture picture_of(ByteView bytes);

// A slot's record lives while it has a picture or a stream. A cache clear takes the
// pictures and leaves the streams, so a video slot may have none for a while.
struct TextureSlot {
  std::optional<TexturePicture> picture{};
  bool is_video = false;  // from the stream's first chunk to its stop flag
};

// The scene's texture slots. A record with neither picture nor stream is dropped.
class TextureSlots {
 public:
  using const_iterator = std::map<int, TextureSlot>::const_iterator;

  // Binds the picture made from `bytes`; the slot's stream, if any, goes on.
  void bind(int slot, ByteView bytes) { slots_[slot].picture = picture_of(bytes); }
  // A picture as given, digest and media type included (tests, benchmarks).
  void show(int slot, TexturePicture picture) { slots_[slot].picture = std::move(picture); }
  void set_video(int slot, bool on);
  // Every picture goes; the streams stay.
  void drop_pictures();
  void clear() { slots_.clear(); }

  // Throws std::out_of_range for a slot without a record.
  const TextureSlot& at(int slot) const { return slots_.at(slot); }
  // Null when the slot has no picture.
  const TexturePicture* picture(int slot) const;
  bool is_video(int slot) const;
  std::set<int> video_slots() const;

  bool empty() const { return slots_.empty(); }
  const_iterator begin() const { return slots_.begin(); }
  const_iterator end() const { return slots_.end(); }

 private:
  std::map<int, TextureSlot> slots_;
};

}  // namespace ostrelws
