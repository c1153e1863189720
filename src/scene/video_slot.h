#pragma once
// One texture slot's H.264 stream as the phone sends it: the buffered bytes, the
// parameter sets learnt from them and where the last pictures start.
#include <cstddef>
#include <cstdint>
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

}  // namespace ostrelws
