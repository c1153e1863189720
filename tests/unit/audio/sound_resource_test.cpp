// Cached sounds cut into LC3 frames and the PLAY_SOUND window over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound_resource.h"

namespace ostrelws {
namespace {

// "LC3F" header with `frame_size`, then `frames` frames whose bytes are their index + 1,
// then `tail` bytes of alignment and CRC.
Bytes lc3f(int frame_size, int frames, int tail) {
  // The header is eleven bytes long and ends with the frame size in a single byte, so sizes above
  // 255 cannot be expressed here.
  Bytes data{'L', 'C', '3', 'F', 0x80, 0x3E, 32, 0, 10, 1, static_cast<uint8_t>(frame_size)};
  for (int i = 0; i < frames; ++i) data.insert(data.end(), static_cast<std::size_t>(frame_size), uint8_t(i + 1));
  data.insert(data.end(), static_cast<std::size_t>(tail), 0xEE);
  return data;
}

// With no header to name a size, the splitter has to assume frames of 40 bytes.
Bytes headerless(int frames, int tail) {
  Bytes data;
  for (int i = 0; i < frames; ++i) data.insert(data.end(), 40, uint8_t(i + 1));
  data.insert(data.end(), static_cast<std::size_t>(tail), 0xEE);
  return data;
}

TEST(SplitSoundResource, Cases) {
  struct Case {
    std::string name;
    Bytes data;
    std::size_t frames;
    std::size_t frame_size;
  };
  // Four CRC bytes are taken off before whole frames are counted. Three frames of 40 and a tail of
  // 3 are 123 bytes, so 119 remain and the third frame is lost; with a tail of 5, 121 remain and
  // all three survive. A frame size of 0 must yield no frames.
  const Case cases[] = {
      {"header, 3 x 40, alignment and CRC", lc3f(40, 3, 1 + 4), 3, 40},
      {"header, CRC only", lc3f(40, 3, 4), 3, 40},
      {"header, frames cut short by the CRC", lc3f(40, 3, 3), 2, 40},
      {"header, 26-byte frames", lc3f(26, 5, 2 + 4), 5, 26},
      {"header, frame size 0", lc3f(0, 0, 40), 0, 0},
      {"headerless, 2 x 40 and CRC", headerless(2, 4), 2, 40},
      {"headerless, partial frame", headerless(2, 4 + 39), 2, 40},
      {"14 bytes", headerless(0, 14), 0, 0},
      {"15 bytes", headerless(0, 15), 0, 0},
      {"empty", Bytes{}, 0, 0},
  };
  for (const Case& c : cases) {
    const auto frames = split_sound_resource(c.data);
    ASSERT_EQ(frames.size(), c.frames) << c.name;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // Each frame is filled with its own value, so a cut that is off by even one byte would mix
      // two values.
      EXPECT_EQ(frames[i], Bytes(c.frame_size, uint8_t(i + 1))) << c.name << " frame " << i;
    }
  }
}

TEST(SoundWindow, OffsetAndDurationInWholeFrames) {
  struct Case {
    int offset_ms;
    int duration_ms;
    std::vector<uint8_t> kept;  // first bytes of the kept frames
  };
  // Both times are divided by 10 ms and rounded down: offset 25 skips two frames and duration 15
  // keeps one, which is frame 3. Duration 0 means up to the end, while 9 ms rounds to no frames at
  // all, so zero must be recognised before the rounding. Negative values act like 0.
  const Case cases[] = {
      {0, 0, {1, 2, 3, 4, 5}},  {25, 15, {3}},  {10, 0, {2, 3, 4, 5}}, {9, 0, {1, 2, 3, 4, 5}}, {0, 9, {}},
      {0, 20, {1, 2}},          {50, 0, {}},    {70, 10, {}},          {-10, -10, {1, 2, 3, 4, 5}},
  };
  std::vector<Bytes> five;
  for (uint8_t i = 1; i <= 5; ++i) five.push_back(Bytes(40, i));
  for (const Case& c : cases) {
    const auto kept = sound_window(five, c.offset_ms, c.duration_ms);
    std::vector<uint8_t> firsts;
    for (const Bytes& f : kept) firsts.push_back(f[0]);
    EXPECT_EQ(firsts, c.kept) << "offset " << c.offset_ms << " duration " << c.duration_ms;
  }
}

}  // namespace
}  // namespace ostrelws
