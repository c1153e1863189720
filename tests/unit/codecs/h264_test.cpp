/*
 * Checks the H.264 byte stream helpers from the bottom up: finding start codes, reading the NAL
 * header, splitting into units, then telling where pictures begin. Short hex literals cover the
 * edge cases, and a recorded stream at the end runs the same functions together and compares their
 * results with the fixture's known offsets. Positions throughout are those of the three-byte code
 * 000001, so a unit behind a four-byte code starts one byte later than its first zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <limits>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include "fixtures/four_slice_gop5.h"
#include "base/util.h"
#include "codecs/h264.h"

namespace ostrelws {
namespace {

// Works as "no limit" because find_start_code clamps an end beyond the data to the data's size.
constexpr std::size_t TO_END = std::numeric_limits<std::size_t>::max();

Bytes hex(std::string_view text) { return from_hex(text).value(); }

struct StartCodeCase {
  const char* name;
  const char* data;
  std::size_t start, end, expected;
};

// A miss returns the end of the searched range, clamped to the data's size, and not a special
// value. With ff 000001 and end 3 the code's last byte lies outside, so the answer is 3.
TEST(FindStartCode, FindsTheThreeByteCodeInsideTheRange) {
  const StartCodeCase cases[] = {
      {"four-byte code found at its tail", "00000001 67 42", 0, TO_END, 1},
      {"three-byte code at the front", "000001 68 ce", 0, TO_END, 0},
      {"longer zero run", "0000000000 01 65", 0, TO_END, 3},
      {"broken pattern before the real one", "0001 000001 41", 0, TO_END, 2},
      {"search begins at start", "000001 67 000001 68", 1, TO_END, 4},
      {"code at start itself", "000001 67 000001 68", 4, TO_END, 4},
      {"none: the data's end", "00 02 01 00 00", 0, TO_END, 5},
      {"empty data", "", 0, TO_END, 0},
      {"end before the code", "ff ff 000001", 0, 4, 4},
      {"code must lie wholly before end", "ff 000001", 0, 3, 3},
      {"end past the data is clamped", "ff ff", 0, 10, 2},
      {"start past the data", "000001", 7, TO_END, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_start_code(hex(c.data), c.start, c.end), c.expected);
  }
}

// The header is the byte at pos + 3 and its upper three bits are ignored: e0 gives 0 and ff gives
// 31. If that byte is missing the result is -1, also when pos is past the data.
TEST(NalType, LowFiveBitsOfTheHeaderByte) {
  const struct {
    const char* data;
    std::size_t pos;
    int expected;
  } cases[] = {
      {"000001 67", 0, 7}, {"000001 68", 0, 8},  {"000001 65", 0, 5},  {"000001 41", 0, 1},
      {"000001 ff", 0, 31}, {"000001 e0", 0, 0}, {"00000001 06", 1, 6}, {"000001", 0, -1},
      {"ff ff", 5, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(nal_type(hex(c.data), c.pos), c.expected);
  }
}

using Units = std::vector<std::tuple<std::size_t, std::size_t, int>>;

// Turns the units into plain tuples, which gtest can compare and print without operators on
// NalUnit.
Units units_of(ByteView data) {
  Units out;
  for (const NalUnit& n : iter_nals(data)) out.emplace_back(n.start, n.end, n.type);
  return out;
}

TEST(IterNals, SplitsAtEachStartCode) {
  const struct {
    const char* name;
    const char* data;
    // Each unit runs up to the next three-byte code, so the extra zero of a four-byte code counts
    // to the unit before it. In the first case byte 6 is such a zero: the SPS ends at 7, where the
    // PPS starts. A code with no header byte behind it still ends the unit before.
    Units expected;
  } cases[] = {
      {"SPS, PPS, IDR slice", "00000001 6742 00000001 68ce 000001 6588",
       {{1, 7, 7}, {7, 12, 8}, {12, 17, 5}}},
      {"bytes before the first code are skipped", "aabb 000001 41 9a", {{2, 7, 1}}},
      {"no start code", "aabbccdd", {}},
      {"a bare code at the end is no unit", "000001 41 9a 000001", {{0, 5, 1}}},
      {"a header byte alone is a unit", "000001 41 000001 65", {{0, 4, 1}, {4, 8, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(units_of(hex(c.data)), c.expected);
  }
}

// The code must be at the very front, with two or three zeros before the 01; a fourth zero or a
// stray byte in front gives false. The type is masked, so 27 is an SPS as well as 67.
TEST(StartsWithSps, EitherStartCodeThenAnSpsHeader) {
  const struct {
    const char* data;
    bool expected;
  } cases[] = {
      {"00000001 67 42", true}, {"000001 67 42", true},  {"000001 27", true},
      {"00000001 68", false},   {"000001 65", false},    {"ff 000001 67", false},
      {"00000001", false},      {"000001", false},       {"", false},
      {"00 00 00 00 01 67", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(starts_with_sps(hex(c.data)), c.expected);
  }
}

// The slice header opens with the first macroblock's number in Exp-Golomb code, where 0 is the
// single bit 1. A set top bit therefore means the slice starts the picture; a missing byte gives
// false.
TEST(IsFirstSliceOfFrame, TopBitOfTheFirstSliceHeaderByte) {
  const struct {
    const char* data;
    std::size_t pos;
    bool expected;
  } cases[] = {
      {"000001 65 88", 0, true},   {"000001 65 80", 0, true},  {"000001 41 9a", 0, true},
      {"000001 65 28", 0, false},  {"000001 65 7f", 0, false}, {"000001 65", 0, false},
      {"00000001 65 88", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(is_first_slice_of_frame(hex(c.data), c.pos), c.expected);
  }
}

TEST(PictureStarts, OnlyFirstSlicesOfPicturesCount) {
  // SPS, PPS, SEI whose first byte has the top bit, IDR first slice, IDR second slice,
  // P first slice, P second slice, and an IDR slice cut off after its header.
  const Bytes chunk = hex(
      "000001 67 f4 000001 68 ce 000001 06 ff"
      " 000001 65 88 11 000001 65 28 22 000001 41 9a 33 000001 41 29 44 000001 65");
  // SPS and PPS take bytes 0 to 9 and the SEI 10 to 14, so the IDR picture starts at 15. Its
  // second slice at 21 does not count, and the P picture starts at 27. The SEI's ff shows that the
  // unit type is checked before the top bit.
  EXPECT_EQ(access_unit_starts(chunk), (std::vector<std::size_t>{15, 27}));
  EXPECT_EQ(idr_picture_starts(chunk), (std::vector<std::size_t>{15}));
}

TEST(FirstMbInSlice, ExpGolombAfterTheNalHeader) {
  struct Case {
    const char* name;
    const char* bytes;
    std::optional<uint32_t> expected;
  };
  // n leading zeros, a 1 and n more bits give 2^n - 1 plus those bits. For 01 80 that is 7 zeros
  // and then 1000000, so 127 + 64 = 191. In 00 00 03 80 00 40 the 03 is dropped, leaving 16 zeros
  // and 16 zero bits after the 1: 65535. Keeping it would make 22 zeros.
  const Case cases[] = {
      {"single bit 1 is 0", "000001 65 88", 0u},
      {"010 is 1", "000001 41 40", 1u},
      {"00111 is 6", "000001 41 38", 6u},
      {"spans two bytes", "000001 41 01 80", 191u},
      {"emulation prevention byte skipped", "000001 41 00 00 03 80 00 40", 65535u},
      {"unit ends inside the field", "000001 41 00 00", std::nullopt},
      {"no header byte", "000001 41", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(first_mb_in_slice(hex(c.bytes), 0), c.expected) << c.name;
}

TEST(RecordedStream, UnitsPicturesAndKeyframes) {
  const Bytes stream = test::four_slice_gop5();
  ASSERT_EQ(stream.size(), test::FIXTURE_SIZE);

  const auto units = iter_nals(stream);
  ASSERT_EQ(units.size(), test::FIXTURE_NAL_COUNT);
  // The recording opens with a four-byte code, so the first unit starts at 1.
  EXPECT_EQ(units.front().start, 1u);
  EXPECT_EQ(units.back().end, stream.size());
  std::map<int, int> by_type;
  for (std::size_t i = 0; i < units.size(); ++i) {
    ++by_type[units[i].type];
    if (i + 1 < units.size()) {
      // Units must join without a gap or overlap, so that cutting the stream at them loses no
      // bytes.
      EXPECT_EQ(units[i].end, units[i + 1].start);
    }
  }
  // 36 + 12 slices at four per picture make 12 pictures, 3 of them IDR, each matched by one SPS
  // and one PPS. Type 6 is the single SEI unit.
  EXPECT_EQ(by_type, (std::map<int, int>{{NAL_SLICE, 36}, {NAL_SLICE_IDR, 12}, {6, 1},
                                         {NAL_SPS, 3}, {NAL_PPS, 3}}));

  EXPECT_EQ(access_unit_starts(stream), test::FIXTURE_PICTURE_STARTS);
  EXPECT_EQ(idr_picture_starts(stream), test::FIXTURE_KEYFRAME_STARTS);
  for (std::size_t later : test::FIXTURE_FIRST_KEYFRAME_LATER_SLICES) {
    EXPECT_EQ(nal_type(stream, later), NAL_SLICE_IDR);
    EXPECT_FALSE(is_first_slice_of_frame(stream, later)) << later;
  }
  // Every picture is cut into the same four slices, the first at macroblock 0.
  std::vector<uint32_t> first_layout;
  std::vector<uint32_t> layout;
  for (const NalUnit& unit : units) {
    if (unit.type != NAL_SLICE && unit.type != NAL_SLICE_IDR) continue;
    const auto mb = first_mb_in_slice(stream, unit.start, unit.end);
    ASSERT_TRUE(mb.has_value()) << unit.start;
    // Macroblock 0 opens a new picture, so the layout gathered so far is complete and can be
    // compared. The empty check passes over the very first slice, before which there is no
    // picture. The first complete layout becomes the reference for those after it.
    if (*mb == 0 && !layout.empty()) {
      if (first_layout.empty()) first_layout = layout;
      EXPECT_EQ(layout, first_layout) << unit.start;
      layout.clear();
    }
    layout.push_back(*mb);
  }
  EXPECT_EQ(first_layout.size(), 4u);
  // Slices come in raster order, so their first macroblocks must rise within a picture.
  EXPECT_TRUE(std::is_sorted(first_layout.begin(), first_layout.end()));
}

}  // namespace
}  // namespace ostrelws
