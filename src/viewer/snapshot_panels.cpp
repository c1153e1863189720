/*
 * Converts copied cache, upload, video and animator state into JSON arrays. build_panels makes the
 * three lists that come from a PanelCopy; videos_list and animators_list take their own inputs and
 * are called separately. The functions read only their arguments and constants, so they need no
 * lock here.
 */
#include "viewer/snapshot_panels.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "protocol/vocabulary.h"

namespace ostrelws {

namespace {

constexpr std::size_t DIGEST_SHOWN = 8;
constexpr std::size_t FONT_LABEL_SHOWN = 30;

// Shared by cached images, the non-persistent image and fonts. An active font appends a fourth key
// to the result, so "param" must not be added here.
SnapshotJson cache_entry(int slot, std::size_t size, std::string_view type) {
  SnapshotJson entry = json_object(3);
  put(entry, "slot", slot);
  put(entry, "size", size);
  put(entry, "type", type);
  return entry;
}

// The scale sets the decimals: 29.97 with scale 10 becomes 299.7, then 300, then 30.0. A scale of
// 1000 keeps three decimals.
double round_to(double value, double scale) { return std::round(value * scale) / scale; }

// The groups follow one another as cached, np, active and user. Nothing merges them, so a slot
// number can occur in more than one group and "type" tells the entries apart.
SnapshotJson images_list(const PanelCopy& panels) {
  SnapshotJson images = SnapshotJson::array();
  for (const auto& [slot, size] : panels.cached_images) push(images, cache_entry(slot, size, "cached"));
  if (panels.np_image) push(images, cache_entry(CACHE_NON_PERSISTENT_SLOT, *panels.np_image, "np"));
  for (const ActiveTextureEntry& texture : panels.active_textures) {
    SnapshotJson entry = json_object(4);
    put(entry, "slot", texture.slot);
    // substr returns a shorter digest whole; an empty one is shown as a question mark.
    put(entry, "digest", texture.digest.empty() ? std::string("?") : texture.digest.substr(0, DIGEST_SHOWN));
    put(entry, "size", texture.size);
    put(entry, "type", "active");
    push(images, std::move(entry));
  }
  for (int slot : panels.user_texture_slots) {
    SnapshotJson entry = json_object(4);
    put(entry, "slot", slot);
    // Offscreen textures get a fixed label and size 0 in place of a digest and a byte count.
    put(entry, "digest", "offscrn");
    put(entry, "size", 0);
    put(entry, "type", "user");
    push(images, std::move(entry));
  }
  return images;
}

SnapshotJson fonts_list(const PanelCopy& panels) {
  SnapshotJson fonts = SnapshotJson::array();
  for (const auto& [slot, size] : panels.cached_fonts) push(fonts, cache_entry(slot, size, "cached"));
  for (const ActiveFontEntry& font : panels.active_fonts) {
    SnapshotJson entry = cache_entry(font.slot, font.size, "active");
    put(entry, "param", font.label.substr(0, FONT_LABEL_SHOWN));
    push(fonts, std::move(entry));
  }
  return fonts;
}

// Taken by value because the list is sorted and cut here, which must not touch the caller's copy.
SnapshotJson uploads_list(std::vector<UploadProgress> uploads) {
  // Newest update first; the stable sort keeps uploads with equal times in their given order, so
  // rows do not swap without cause.
  std::stable_sort(uploads.begin(), uploads.end(),
                   [](const UploadProgress& a, const UploadProgress& b) { return a.updated_at > b.updated_at; });
  // Must follow the sort: of 25 uploads this drops the 5 updated longest ago.
  if (uploads.size() > UPLOAD_PANEL_MAX) uploads.resize(UPLOAD_PANEL_MAX);
  SnapshotJson list = json_array(uploads.size());
  for (const UploadProgress& upload : uploads) {
    SnapshotJson entry = json_object(6);
    put(entry, "type", upload.typ);
    put(entry, "slot", upload.slot);
    put(entry, "recv", upload.bytes_received);
    // An unknown total becomes null, which stays distinct from a total of 0. Both branches are
    // wrapped because a conditional expression needs one common type.
    put(entry, "total", upload.total_bytes ? SnapshotJson(*upload.total_bytes) : SnapshotJson(nullptr));
    put(entry, "done", upload.is_done);
    put(entry, "started", upload.started_at);
    push(list, std::move(entry));
  }
  return list;
}

}  // namespace

PanelLists build_panels(const PanelCopy& panels) {
  return {images_list(panels), fonts_list(panels), uploads_list(panels.uploads)};
}

SnapshotJson videos_list(const std::map<int, VideoSlotStats>& videos) {
  SnapshotJson list = json_array(videos.size());
  // The map iterates by ascending slot, which keeps the row order steady between snapshots.
  for (const auto& [slot, stats] : videos) {
    SnapshotJson entry = json_object(6);
    put(entry, "slot", slot);
    put(entry, "received", stats.frames_received);
    put(entry, "decoded", stats.frames_decoded);
    put(entry, "fps", round_to(stats.fps, 10.0));
    put(entry, "w", stats.width);
    put(entry, "h", stats.height);
    push(list, std::move(entry));
  }
  return list;
}

SnapshotJson animators_list(const std::vector<std::pair<uint16_t, Animator>>& animators) {
  SnapshotJson list = json_array(animators.size());
  for (const auto& [id, animator] : animators) {
    SnapshotJson entry = json_object(8);
    put(entry, "id", id);
    put(entry, "obj", animator.object_id);
    put(entry, "type", animator.animator_type);
    put(entry, "delta", round_to(animator.delta, 1000.0));
    put(entry, "limit", round_to(animator.limit, 10.0));
    put(entry, "flags", animator.flags);
    put(entry, "direction", animator.direction);
    // Null marks an animator without a step count, as opposed to one with 0 steps left.
    put(entry, "steps_left", animator.steps_left ? SnapshotJson(*animator.steps_left) : SnapshotJson(nullptr));
    push(list, std::move(entry));
  }
  return list;
}

}  // namespace ostrelws
