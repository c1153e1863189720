#include "codecs/h264.h"

#include <algorithm>

namespace ostrelws {

namespace {

constexpr std::size_t START_CODE_LEN = 3;

bool is_picture_slice(int type) { return type == NAL_SLICE || type == NAL_SLICE_IDR; }

}  // namespace

std::size_t find_start_code(ByteView data, std::size_t start, std::size_t end) {
  end = std::min(end, data.size());
  for (std::size_t i = start; i < end && end - i >= START_CODE_LEN; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  }
  return end;
}

int nal_type(ByteView data, std::size_t start_code_pos) {
  const std::size_t header = start_code_pos + START_CODE_LEN;
  if (header >= data.size()) return -1;
  return data[header] & 0x1F;
}

std::vector<NalUnit> iter_nals(ByteView data) {
  std::vector<NalUnit> units;
  std::size_t pos = find_start_code(data, 0);
  while (pos + START_CODE_LEN < data.size()) {
    const std::size_t next = find_start_code(data, pos + START_CODE_LEN);
    units.push_back({pos, next, nal_type(data, pos)});
    pos = next;
  }
  return units;
}

bool starts_with_sps(ByteView chunk) {
  if (chunk.size() >= 5 && chunk[0] == 0 && chunk[1] == 0 && chunk[2] == 0 && chunk[3] == 1) {
    return (chunk[4] & 0x1F) == NAL_SPS;
  }
  return chunk.size() >= 4 && chunk[0] == 0 && chunk[1] == 0 && chunk[2] == 1 &&
         (chunk[3] & 0x1F) == NAL_SPS;
}

bool is_first_slice_of_frame(ByteView data, std::size_t start_code_pos) {
  const std::size_t first_rbsp = start_code_pos + START_CODE_LEN + 1;
  return first_rbsp < data.size() && (data[first_rbsp] & 0x80) != 0;
}

std::vector<std::size_t> access_unit_starts(ByteView chunk) {
  std::vector<std::size_t> starts;
  for (const NalUnit& nal : iter_nals(chunk)) {
    if (is_picture_slice(nal.type) && is_first_slice_of_frame(chunk, nal.start)) {
      starts.push_back(nal.start);
    }
  }
  return starts;
}

std::vector<std::size_t> idr_picture_starts(ByteView chunk) {
  std::vector<std::size_t> starts;
  for (const NalUnit& nal : iter_nals(chunk)) {
    if (nal.type == NAL_SLICE_IDR && is_first_slice_of_frame(chunk, nal.start)) {
      starts.push_back(nal.start);
    }
  }
  return starts;
}

}  // namespace ostrelws
