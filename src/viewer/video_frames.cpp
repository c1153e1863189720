/*
 * Finds the picture for a video slot, trying the cheapest source first: the running decoder's
 * newest PNG, then a fresh decode of part of the received stream, then the last stored picture.
 * Each new PNG is written back to the scene, where later requests pick it up as their previous
 * picture. The scene lock is held only for short copies, never during a decode, while the per-slot
 * decode lock spans the whole fallback.
 */
#include "viewer/video_frames.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "codecs/h264.h"
#include "codecs/h264_decoder.h"
#include "codecs/video_decoders.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

int64_t wall_ms() { return static_cast<int64_t>(std::llround(wall_time_s() * 1000.0)); }

TextureBody png_or_nothing(const std::optional<std::string>& png) {
  if (png && !png->empty()) return {*png, "image/png"};
  return {"", "image/png"};
}

void store_picture(Scene& scene, int slot, const std::string& png) {
  std::lock_guard lock(scene.lock.for_reading);
  scene.videos.slot(slot).decoded_png = Bytes(png.begin(), png.end());
}

std::optional<std::string> stored_picture(Scene& scene, int slot) {
  std::lock_guard lock(scene.lock.for_reading);
  const VideoSlot* video = scene.videos.find(slot);
  if (!video || !video->decoded_png) return std::nullopt;
  return std::string(video->decoded_png->begin(), video->decoded_png->end());
}

struct FallbackInput {
  bool due = false;  // false: a fresh decode ran too recently
  Bytes stream;      // parameter sets, then the newest whole pictures from an IDR picture on
};

// Under the scene lock: only the part to decode is copied, never the whole buffer.
FallbackInput take_fallback_input(Scene& scene, int slot, bool have_previous) {
  std::lock_guard lock(scene.lock.for_reading);
  FallbackInput input;
  VideoSlot* found = scene.videos.find(slot);
  // A stream that stopped meanwhile has nothing to decode.
  if (!found) return input;
  VideoSlot& video = *found;
  const int64_t now = wall_ms();
  // The interval applies only when there is a previous picture to show instead. With the last
  // decode at 1000 ms, a request at 1100 is turned away and one at 1140 decodes.
  if (have_previous && video.http_decode_last_ms && now - *video.http_decode_last_ms < VIDEO_FALLBACK_INTERVAL_MS) {
    return input;
  }
  input.due = true;
  // Recorded before decoding, so failed attempts count towards the interval too.
  video.http_decode_last_ms = now;
  const Bytes& stream = video.stream;
  // Without a usable IDR offset, the tail of the stream up to the byte limit is taken.
  std::size_t from = stream.size() > VIDEO_FALLBACK_MAX_BYTES ? stream.size() - VIDEO_FALLBACK_MAX_BYTES : 0;
  std::size_t to = stream.size();
  if (video.idr_offset && *video.idr_offset < stream.size()) {
    from = *video.idr_offset;
    // Ending at the boundary leaves out the bytes after it, which may belong to a picture still
    // arriving.
    if (video.au_boundary && *video.au_boundary > from && *video.au_boundary <= stream.size()) to = *video.au_boundary;
  }
  // The newest bytes win over the IDR start: with an IDR at 100,000 and a boundary at 900,000, the
  // copy starts at 350,000.
  if (to - from > VIDEO_FALLBACK_MAX_BYTES) from = to - VIDEO_FALLBACK_MAX_BYTES;
  // The preamble goes in front and is not counted against the byte limit.
  if (video.preamble) input.stream = *video.preamble;
  input.stream.insert(input.stream.end(), stream.begin() + static_cast<std::ptrdiff_t>(from),
                      stream.begin() + static_cast<std::ptrdiff_t>(to));
  return input;
}

}  // namespace

std::mutex& FallbackDecodeLocks::of(int slot) {
  std::lock_guard lock(guard_);
  // A new entry starts as a null pointer and is filled under guard_. Entries are never removed, so
  // the returned reference outlives the guard.
  auto& found = locks_[slot];
  if (!found) found = std::make_unique<std::mutex>();
  return *found;
}

TextureBody video_frame_bytes(VideoDecoders& decoders, FallbackDecodeLocks& decode_locks, Scene& scene, int slot,
                              const std::optional<std::string>& previous) {
  SlotPng newest = decoders.latest_png(slot);
  if (!newest.png.empty()) {
    store_picture(scene, slot, newest.png);
    return {std::move(newest.png), "image/png"};
  }
  // Held until the function returns, so storing the new picture is covered as well as decoding it.
  std::unique_lock busy(decode_locks.of(slot), std::try_to_lock);
  if (!busy.owns_lock()) return png_or_nothing(previous);
  const FallbackInput input = take_fallback_input(scene, slot, previous.has_value());
  if (!input.due) return png_or_nothing(previous);
  // Fewer than two picture starts: the only picture may still be missing slices.
  if (access_unit_starts(input.stream).size() < 2) return png_or_nothing(previous);
  // Stays as the reason when the decoder returns no picture without throwing.
  std::string failure = "no whole picture";
  try {
    if (const auto picture = decode_newest_picture(input.stream)) {
      std::string png = picture_png(*picture);
      if (!png.empty()) {
        store_picture(scene, slot, png);
        return {std::move(png), "image/png"};
      }
      failure = "PNG encoding failed";
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (scene.log.switches.LOG_VID) {
    scene.log(fmt::format("vid_h264_strm fallback decode slot={} bytes={}: {}", slot, input.stream.size(), failure));
  }
  // Read again because a newer picture may have been stored since previous was copied.
  const auto stored = stored_picture(scene, slot);
  return png_or_nothing(stored ? stored : previous);
}

}  // namespace ostrelws
