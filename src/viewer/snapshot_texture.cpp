/*
 * Writes the texture keys of one object record, choosing the URL by the kind of slot: video first,
 * then user texture, then ordinary texture. Each URL carries a digest or a sequence number, so it
 * changes with the content. The key is written before the branches, so every branch must write
 * exactly one value.
 */
#include "viewer/snapshot_texture.h"

#include <fmt/format.h>

#include "app/video_url_log.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

namespace {

void write_digest_url(JsonWriter& record, const DrawObject& obj, const TextureSources& sources) {
  const auto digest = sources.digests.find(obj.texture_slot);
  // No digest for the slot: null completes the key already written.
  if (digest == sources.digests.end()) {
    record.null();
    return;
  }
  record.string(fmt::format("{}/texture/{}/{}", sources.origin, obj.texture_slot, digest->second));
}

void write_sprite(JsonWriter& record, const DrawObject& obj) {
  record.plain_key("sprite");
  if (!obj.sprite) {
    record.null();
    return;
  }
  record.begin_array();
  for (uint16_t value : *obj.sprite) record.integer(value);
  record.end_array();
}

}  // namespace

void write_texture_keys(JsonWriter& record, const DrawObject& obj, const TextureSources& sources) {
  const int slot = obj.texture_slot;
  if (slot == SLOT_INVALID) return;
  record.plain_key("textureUrl");

  if (sources.video_slots.contains(slot)) {
    const auto seq = sources.video_seq.find(slot);
    if (seq != sources.video_seq.end() && seq->second > 0) {
      // Slot 3 with sequence 26 gives a path ending in "/texture/3/v1a". Before the first picture
      // the digest is used instead.
      const std::string url = fmt::format("{}/texture/{}/v{:x}", sources.origin, slot, seq->second);
      if (sources.video_urls) sources.video_urls->log_video_snapshot_url(slot, seq->second, url);
      record.string(url);
    } else {
      write_digest_url(record, obj, sources);
    }
    write_sprite(record, obj);
    return;
  }

  if (const auto user = sources.user_textures.find(slot); user != sources.user_textures.end()) {
    // An attached buffer is drawn by the page from "offscreenOrders", not fetched.
    if (user->second.target != SLOT_INVALID) {
      record.null();
    } else {
      write_digest_url(record, obj, sources);
    }
    write_sprite(record, obj);
    return;
  }

  write_digest_url(record, obj, sources);
  // An ordinary texture without a digest gets no "sprite" key, whereas video and user textures get
  // one even when their URL is null.
  if (sources.digests.contains(slot)) write_sprite(record, obj);
}

}  // namespace ostrelws
