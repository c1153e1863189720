/*
 * Finds three-byte start codes in a byte buffer and reads only the few header bits behind them.
 * iter_nals hops from code to code with find_start_code, and the two functions that list picture
 * starts filter its result by type and first slice. Offsets count from the start of the buffer
 * passed in, and nothing is kept between calls, so a unit split over two buffers is not joined.
 */
#include "codecs/h264.h"

#include <algorithm>
#include <cstdint>

namespace ostrelws {

namespace {

constexpr std::size_t START_CODE_LEN = 3;

bool is_picture_slice(int type) { return type == NAL_SLICE || type == NAL_SLICE_IDR; }

}  // namespace

std::size_t find_start_code(ByteView data, std::size_t start, std::size_t end) {
  end = std::min(end, data.size());
  // Testing i < end first keeps end - i from wrapping around when start lies past the end.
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
  // A start code with no header byte after it yields no unit. A unit's end may take in the extra
  // zero of a following four-byte code: in 00 00 00 01 67 AA 00 00 00 01 68 the first unit is [1,
  // 7).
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

std::optional<uint32_t> first_mb_in_slice(ByteView data, std::size_t start_code_pos, std::size_t end) {
  end = std::min(end, data.size());
  // Exp-Golomb over the RBSP: an emulation prevention byte (00 00 03) is skipped.
  std::size_t pos = start_code_pos + START_CODE_LEN + 1;
  int zeros_in_row = 0;
  int bit = 8;
  uint8_t byte = 0;
  const auto next_bit = [&]() -> std::optional<int> {
    if (bit == 8) {
      if (pos >= end) return std::nullopt;
      if (zeros_in_row >= 2 && data[pos] == 3) {
        zeros_in_row = 0;
        if (++pos >= end) return std::nullopt;
      }
      byte = data[pos++];
      zeros_in_row = byte == 0 ? zeros_in_row + 1 : 0;
      bit = 0;
    }
    return (byte >> (7 - bit++)) & 1;
  };
  int leading = 0;
  for (;;) {
    const auto b = next_bit();
    if (!b) return std::nullopt;
    if (*b == 1) break;
    // With at most 31 leading zeros the largest value is 2^32 - 2, which still fits the 32-bit
    // result.
    if (++leading > 31) return std::nullopt;
  }
  uint64_t suffix = 0;
  for (int i = 0; i < leading; ++i) {
    const auto b = next_bit();
    if (!b) return std::nullopt;
    suffix = (suffix << 1) | static_cast<uint64_t>(*b);
  }
  // Bits 00101 have two leading zeros and the suffix 01, giving 4 - 1 + 1 = 4.
  return static_cast<uint32_t>((uint64_t{1} << leading) - 1 + suffix);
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
