#pragma once
// The H.264 streams the phone sends into texture slots: per slot the buffered bytes, the
// parameter sets learnt from them, where the last pictures start and the last picture
// decoded from them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "base/bytes.h"

namespace ostrelws {

struct VideoSlot {
  int64_t seq = 0;  // chunks since the stream started; 0 while none is running
  Bytes stream;
  std::optional<Bytes> sps;
  std::optional<Bytes> pps;
  std::optional<Bytes> preamble;  // SPS + PPS, once both are known
  std::optional<std::size_t> idr_offset;   // last IDR picture in `stream`
  std::optional<std::size_t> au_boundary;  // last access unit in `stream`
  std::optional<Bytes> decoded_png;  // the decoder's last picture; kept when the stream stops
  std::optional<int64_t> http_decode_last_ms;

  bool operator==(const VideoSlot&) const = default;
};

// The scene's video streams by texture slot. A slot's record lives while its stream runs,
// and after the stream stops for as long as it holds a decoded picture.
class VideoStreams {
 public:
  using const_iterator = std::map<int, VideoSlot>::const_iterator;

  // The slot's record, made when missing (a chunk or a decoded picture arrived).
  VideoSlot& slot(int slot) { return slots_[slot]; }
  // Null for a slot without a record.
  const VideoSlot* find(int slot) const;
  VideoSlot* find(int slot);
  // Throws std::out_of_range for a slot without a record.
  const VideoSlot& at(int slot) const { return slots_.at(slot); }

  // Everything of the slot's stream goes; its decoded picture stays.
  void stop(int slot);
  void clear() { slots_.clear(); }

  bool empty() const { return slots_.empty(); }
  const_iterator begin() const { return slots_.begin(); }
  const_iterator end() const { return slots_.end(); }

 private:
  std::map<int, VideoSlot> slots_;
};

}  // namespace ostrelws
