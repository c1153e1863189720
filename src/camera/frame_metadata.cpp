/*
 * Packs a frame's time, exposure, gain, head orientation and crop corner into eight words.
 */
#include "camera/frame_metadata.h"

#include <bit>
#include <cmath>

#include "camera/exposure.h"

namespace ostrelws {

namespace {

constexpr uint32_t AGAIN_MASK = 0x1FFF;

// halves(0x1234, 0xABCD) gives 0xABCD1234; the masks keep an oversized low half from spilling into
// the high one.
uint32_t halves(uint32_t low, uint32_t high) { return (low & 0xFFFF) | ((high & 0xFFFF) << 16); }

uint32_t float_bits(double value) { return std::bit_cast<uint32_t>(static_cast<float>(value)); }

}  // namespace

FrameMetadata frame_metadata(const CamMode& mode, const SnapRequest& request, const Quaternion& quat,
                             double now_ms, int auto_exposure_ref_lines) {
  // Auto mode reports the reference setting, for which exposure_factor would give 1.0, and ignores
  // the request's values.
  const int expo = mode.manual_exposure ? request.exposure_lines() : auto_exposure_ref_lines;
  const int again =
      (mode.manual_exposure ? request.gain_register() : AUTO_EXPOSURE_REF_GAIN_REGISTER) << GAIN_REGISTER_SHIFT;
  // The narrowing to 32 bits below makes this time wrap about every 49.7 days.
  const auto time_ms = static_cast<uint64_t>(static_cast<int64_t>(std::trunc(now_ms)));
  return FrameMetadata{
      static_cast<uint32_t>(time_ms),
      halves(0, 0),
      halves(static_cast<uint32_t>(expo), static_cast<uint32_t>(again) & AGAIN_MASK),
      float_bits(quat[0]),
      float_bits(quat[1]),
      float_bits(quat[2]),
      float_bits(quat[3]),
      halves(static_cast<uint32_t>(request.x), static_cast<uint32_t>(request.y)),
  };
}

}  // namespace ostrelws
