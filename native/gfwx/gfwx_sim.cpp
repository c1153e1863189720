// The library's one exported entry point.
#include "gfwx_sim.h"

#include <cstring>
#include <exception>

#include "gfwx_encoder.h"
#include "quality_map.h"

extern "C" __attribute__((visibility("default"))) int32_t gfwx_encode_with_meta(
    int32_t quality, const uint16_t* samples, uint32_t width, uint32_t height, uint32_t row_stride,
    uint8_t* output, int32_t output_capacity, const uint32_t* metadata, uint32_t metadata_count) {
  using namespace ostrelws::gfwx;
  if (output == nullptr || output_capacity <= 0 || (metadata == nullptr && metadata_count != 0))
    return -1;
  // The reference decoder refuses a picture of one row or column.
  if (width < 2 || height < 2) return -1;
  constexpr int kEightToSixteenBits = 8;
  const SampleView picture{samples, width, height, row_stride == 0 ? width : row_stride,
                           kEightToSixteenBits};
  std::vector<uint8_t> stream;
  try {
    stream = encode(picture, stream_params_for_quality(quality), {metadata, metadata_count});
  } catch (const std::exception&) {
    return -3;  // out of memory; no exception may cross into the C caller
  }
  if (stream.empty()) return -1;
  if (stream.size() > static_cast<size_t>(output_capacity)) return -2;
  std::memcpy(output, stream.data(), stream.size());
  return static_cast<int32_t>(stream.size());
}
