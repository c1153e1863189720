/*
 * Checks the bounds-checked little-endian readers on one shared array, then the CRC, fixed-point
 * and colour helpers on small values. Field reads past the end throw, while the CRC helper returns
 * 0 for input that is too short.
 */
#include "base/byte_readers.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

// The last four bytes are 1.0f in little-endian form, and 0xFF at index 5 gives the signed read a
// negative value: 0xFF05 - 0x10000 = -251.
const Bytes kData{0x01, 0x02, 0x03, 0x04, 0x05, 0xFF, 0x00, 0x00, 0x80, 0x3F};

TEST(ByteReaders, ReadLittleEndianFields) {
  EXPECT_EQ(_u8(kData, 5), 0xFF);
  EXPECT_EQ(_u16_le(kData, 0), 0x0201);
  EXPECT_EQ(_u16_le(kData, 4), 0xFF05);
  EXPECT_EQ(_i16_le(kData, 4), -251);
  EXPECT_EQ(_i16_le(kData, 0), 0x0201);
  EXPECT_EQ(_u32_le(kData, 1), 0x05040302u);
  EXPECT_EQ(_f32_le(kData, 6), 1.0f);
}

TEST(ByteReaders, ReadingPastTheEndThrows) {
  // Adding 2 to this offset wraps round to 1, so a bounds check written as offset + size <= length
  // would wrongly accept it.
  constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
  const std::pair<const char*, std::function<void()>> reads[] = {
      {"u8 one past the end", [] { _u8(kData, 10); }},
      {"u8 of nothing", [] { _u8(ByteView{}, 0); }},
      {"u16 straddling the end", [] { _u16_le(kData, 9); }},
      {"i16 straddling the end", [] { _i16_le(kData, 9); }},
      {"u32 straddling the end", [] { _u32_le(kData, 7); }},
      {"f32 straddling the end", [] { _f32_le(kData, 7); }},
      {"offset that overflows", [=] { _u16_le(kData, kHuge); }},
  };
  for (const auto& [name, read] : reads) EXPECT_THROW(read(), std::out_of_range) << name;
  // The last valid position: 6 + 4 equals the length of 10.
  EXPECT_NO_THROW(_u32_le(kData, 6));
}

TEST(ByteReaders, CrcIsTheLastFourBytes) {
  EXPECT_EQ(_extract_crc(Bytes{0x09, 0xDD, 0xCC, 0xBB, 0xAA}), 0xAABBCCDDu);
  // Exactly four bytes are enough; no payload has to precede the CRC.
  EXPECT_EQ(_extract_crc(Bytes{0xDD, 0xCC, 0xBB, 0xAA}), 0xAABBCCDDu);
  EXPECT_EQ(_extract_crc(Bytes{0xCC, 0xBB, 0xAA}), 0u);
}

TEST(ByteReaders, Fx16IsSixteenths) {
  EXPECT_DOUBLE_EQ(_fx16(-24), -1.5);
  EXPECT_DOUBLE_EQ(_fx16(32767), 2047.9375);
}

TEST(ByteReaders, ArgbToHexRgbDropsAlpha) {
  EXPECT_EQ(_argb_to_hex_rgb(0xFF12AB34), "#12ab34");
  EXPECT_EQ(_argb_to_hex_rgb(0x00000001), "#000001");
  EXPECT_EQ(_argb_to_hex_rgb(0x80FFFFFF), "#ffffff");
}

}  // namespace
}  // namespace ostrelws
