#pragma once
// Taking each completed UPLOAD_VIDEO payload into the scene: the per-slot stream
// buffer and the offsets a decoder needs to join it (parameter sets, newest IDR
// picture, newest picture start). Decoding happens elsewhere: the ingest only says
// what the slot's decoder must be told.
#include <cstddef>

#include "base/bytes.h"

namespace ostrelws {

class Scene;

inline constexpr int VIDEO_FLAG_START = 0x80;
inline constexpr int VIDEO_FLAG_STOP = 0x40;

// Above the maximum the buffer is cut to its newest KEEP bytes.
inline constexpr std::size_t VIDEO_STREAM_MAX_BYTES = 2'000'000;
inline constexpr std::size_t VIDEO_STREAM_KEEP_BYTES = 1'500'000;
// An SPS without the start flag into a buffer larger than this means a source that
// loops without restarting: the buffer and the decoder start over.
inline constexpr std::size_t VIDEO_RESYNC_MIN_BYTES = 65'536;

// What the slot's decoder must do for one payload, in this order: restart (stop the
// old decoder, start a new one), feed the bytes, stop (unregister and close it).
struct VideoDecoderWork {
  int slot = 0;
  bool restart = false;
  Bytes feed;  // empty when nothing is to be fed
  bool stop = false;
};

// One completed payload for texture `slot`; `video_flags` is the flags field's high
// byte (VIDEO_FLAG_START, VIDEO_FLAG_STOP). The caller holds the scene lock, and hands
// the result to the slot's decoder before the slot's next payload is ingested, so the
// decoder sees the stream in order. A failure inside is written to the video log and
// the work decided up to that point is returned.
VideoDecoderWork ingest_video_chunk(Scene& scene, int slot, int video_flags, ByteView payload);

}  // namespace ostrelws
