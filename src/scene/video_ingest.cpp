#include "scene/video_ingest.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/debug_log.h"
#include "base/util.h"
#include "codecs/h264.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

// Formats only when the switch is on: the ingest runs once per NAL unit.
template <class... Args>
void vlog(DebugLog& log, fmt::format_string<Args...> format, Args&&... args) {
  if (log.switches.LOG_VID) {
    log("vid_h264_strm " + fmt::format(format, std::forward<Args>(args)...));
  }
}

void forget_picture_marks(VideoSlot& video) {
  video.idr_offset.reset();
  video.au_boundary.reset();
}

void forget_parameter_sets(VideoSlot& video) {
  video.sps.reset();
  video.pps.reset();
  video.preamble.reset();
}

void learn_parameter_sets(VideoSlot& video, ByteView payload) {
  for (const NalUnit& nal : iter_nals(payload)) {
    const ByteView unit = payload.subspan(nal.start, nal.end - nal.start);
    if (nal.type == NAL_SPS) video.sps = Bytes(unit.begin(), unit.end());
    if (nal.type == NAL_PPS) video.pps = Bytes(unit.begin(), unit.end());
  }
  if (!video.sps || !video.pps) return;
  Bytes preamble = *video.sps;
  preamble.insert(preamble.end(), video.pps->begin(), video.pps->end());
  video.preamble = std::move(preamble);
}

// Vector growth alone could double the allocation past the buffer's bound.
void reserve_within_bound(Bytes& stream, std::size_t needed) {
  if (needed <= stream.capacity()) return;
  stream.reserve(std::min(std::max(needed, 2 * stream.capacity()), VIDEO_STREAM_MAX_BYTES));
}

// Appends the payload, keeping only the newest KEEP bytes when the result would pass
// the maximum; returns how many leading bytes of old buffer + payload were dropped.
// Trimming before appending means the buffer never holds more than the maximum.
std::size_t append_bounded(Bytes& stream, ByteView payload) {
  const std::size_t total = stream.size() + payload.size();
  std::size_t dropped = 0;
  if (total > VIDEO_STREAM_MAX_BYTES) {
    dropped = total - VIDEO_STREAM_KEEP_BYTES;
    const std::size_t from_old = std::min(dropped, stream.size());
    stream.erase(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(from_old));
    payload = payload.subspan(dropped - from_old);
  }
  reserve_within_bound(stream, stream.size() + payload.size());
  stream.insert(stream.end(), payload.begin(), payload.end());
  return dropped;
}

// The newest of `starts` (offsets in the payload) becomes the mark; then the mark
// follows the cut, or is forgotten when it pointed into the dropped bytes.
void place_mark(std::optional<std::size_t>& mark, const std::vector<std::size_t>& starts, std::size_t base,
                std::size_t dropped) {
  if (!starts.empty()) mark = base + starts.back();
  if (!mark) return;
  if (*mark < dropped) {
    mark.reset();
  } else {
    *mark -= dropped;
  }
}

void ingest_steps(Scene& scene, int slot, int video_flags, ByteView payload,
                  VideoDecoderWork& work) {
  const bool start = (video_flags & VIDEO_FLAG_START) != 0;
  const bool stop = (video_flags & VIDEO_FLAG_STOP) != 0;

  scene.textures.set_video(slot, true);
  VideoSlot& video = scene.videos.slot(slot);
  const int64_t seq = ++video.seq;
  vlog(scene.log, "ingest slot={} chunk={} last=1 size={} vflags=0x{:02X} start={} stop={}", slot, seq,
       payload.size(), video_flags, int{start}, int{stop});
  scene.textures.bind(slot, payload);

  Bytes& stream = video.stream;
  if (start) {
    vlog(scene.log, "start slot={} size={} head={}", slot, payload.size(),
         to_hex(payload.first(std::min<std::size_t>(8, payload.size()))));
    stream.clear();
    work.restart = true;
    forget_parameter_sets(video);
    forget_picture_marks(video);
  } else if (starts_with_sps(payload) && stream.size() > VIDEO_RESYNC_MIN_BYTES) {
    vlog(scene.log, "auto_resync slot={} reason=seq_header_no_start buf={}", slot, stream.size());
    stream.clear();
    forget_picture_marks(video);
    work.restart = true;
  }

  learn_parameter_sets(video, payload);

  const std::size_t base = stream.size();
  const std::size_t dropped = append_bounded(stream, payload);
  work.feed.assign(payload.begin(), payload.end());
  place_mark(video.idr_offset, idr_picture_starts(payload), base, dropped);
  place_mark(video.au_boundary, access_unit_starts(payload), base, dropped);

  vlog(scene.log, "state slot={} buf={} preamble={}", slot, stream.size(), video.preamble ? video.preamble->size() : 0);

  if (stop) {
    vlog(scene.log, "stop slot={}", slot);
    // The decoder's last picture stays on the texture.
    scene.textures.set_video(slot, false);
    scene.videos.stop(slot);
    work.stop = true;
  }
}

}  // namespace

VideoDecoderWork ingest_video_chunk(Scene& scene, int slot, int video_flags, ByteView payload) {
  VideoDecoderWork work;
  work.slot = slot;
  try {
    ingest_steps(scene, slot, video_flags, payload, work);
  } catch (const std::exception& e) {
    vlog(scene.log, "ingest exception slot={}: {}", slot, e.what());
  }
  return work;
}

}  // namespace ostrelws
