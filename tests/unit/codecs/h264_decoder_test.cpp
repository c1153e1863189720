#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "clip_fixture.h"
#include "codecs/h264.h"
#include "codecs/h264_decoder.h"

namespace ostrelws {
namespace {

using test::CLIP_FRAMES;
using test::CLIP_GOP;
using test::shared_clip;

// ffmpeg's command line converts to RGB with other filters than ours.
constexpr double MAX_MEAN_DIFF = 2.0;

bool opens_picture(const Bytes& nal) {
  const int type = nal_type(nal, 0);
  return (type == NAL_SLICE || type == NAL_SLICE_IDR) && is_first_slice_of_frame(nal, 0);
}

// For each NAL unit, the picture it belongs to (-1 for parameter sets).
std::vector<int> picture_of_each_nal(const test::H264Clip& clip) {
  std::vector<int> owner;
  int picture = -1;
  for (const Bytes& nal : clip.nal_units) {
    if (opens_picture(nal)) ++picture;
    const int type = nal_type(nal, 0);
    owner.push_back(type == NAL_SLICE || type == NAL_SLICE_IDR ? picture : -1);
  }
  return owner;
}

// `offset`: how many pictures of the clip came before the first one fed.
void expect_matches_ffmpeg(const test::H264Clip& clip, const DecodedPicture& picture, int64_t offset = 0) {
  const int64_t index = picture.index + offset;
  ASSERT_GE(index, 0);
  ASSERT_LT(index, static_cast<int64_t>(clip.rgb_frames.size()));
  EXPECT_EQ(picture.width, clip.width);
  EXPECT_EQ(picture.height, clip.height);
  EXPECT_LT(test::mean_abs_diff(picture_rgb(picture), clip.rgb_frames[index]), MAX_MEAN_DIFF) << "picture " << index;
}

// Fed NAL by NAL, the first picture comes out when the second begins; from then on
// the slice layout is known and each picture comes out with its last slice. Never
// while a slice is missing.
TEST(H264Decoder, EachPictureComesOutWithItsLastSliceInOrderAndMatchesFfmpeg) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  ASSERT_EQ(clip.rgb_frames.size(), static_cast<std::size_t>(CLIP_FRAMES));
  const std::vector<int> owner = picture_of_each_nal(clip);
  const auto last_slice_of = [&](int picture) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < owner.size(); ++i) {
      if (owner[i] == picture) last = i;
    }
    return last;
  };
  std::vector<int> due(owner.size(), -1);  // the picture that must come out at each NAL unit
  std::size_t second_begins = 0;
  while (owner[second_begins] != 1) ++second_begins;
  due[second_begins] = 0;
  for (int picture = 1; picture < CLIP_FRAMES; ++picture) due[last_slice_of(picture)] = picture;

  H264Decoder decoder;
  for (std::size_t i = 0; i < clip.nal_units.size(); ++i) {
    const std::vector<DecodedPicture> out = decoder.feed(clip.nal_units[i]);
    ASSERT_EQ(out.size(), due[i] >= 0 ? 1u : 0u) << "NAL unit " << i;
    if (out.empty()) continue;
    EXPECT_EQ(out[0].index, due[i]);
    expect_matches_ffmpeg(clip, out[0]);
  }
  EXPECT_TRUE(decoder.flush().empty());
  EXPECT_EQ(decoder.pictures_received(), CLIP_FRAMES);
}

std::vector<DecodedPicture> feed_all(H264Decoder& decoder, const std::vector<Bytes>& nal_units) {
  std::vector<DecodedPicture> all;
  for (const Bytes& nal : nal_units) {
    for (DecodedPicture& picture : decoder.feed(nal)) all.push_back(std::move(picture));
  }
  return all;
}

TEST(H264Decoder, JoinedMidGopShowsNothingUntilTheNextIdrPicture) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  const std::vector<int> owner = picture_of_each_nal(clip);
  const int joined_at = 5;
  std::size_t first = 0;
  while (owner[first] != joined_at) ++first;

  H264Decoder decoder;
  const std::vector<Bytes> tail(clip.nal_units.begin() + static_cast<std::ptrdiff_t>(first), clip.nal_units.end());
  std::vector<DecodedPicture> out = feed_all(decoder, tail);
  for (DecodedPicture& picture : decoder.flush()) out.push_back(std::move(picture));
  ASSERT_EQ(out.size(), static_cast<std::size_t>(CLIP_FRAMES - CLIP_GOP));
  for (std::size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].index + joined_at, CLIP_GOP + static_cast<int64_t>(k));
    expect_matches_ffmpeg(clip, out[k], joined_at);
  }
}

struct Damage {
  const char* name;
  int picture;  // whose second slice is damaged
  void (*apply)(Bytes& nal);
};

void truncate_half(Bytes& nal) { nal.resize(nal.size() / 2); }
void overwrite_middle(Bytes& nal) {
  for (std::size_t i = nal.size() / 3; i < 2 * nal.size() / 3; ++i) nal[i] = 0xFF;
}

const Damage DAMAGES[] = {
    {"truncated_p_slice", 20, truncate_half},
    {"overwritten_p_slice", 20, overwrite_middle},
    {"truncated_idr_slice", 15, truncate_half},
    {"overwritten_idr_slice", 15, overwrite_middle},
};

class DamagedNal : public testing::TestWithParam<Damage> {};

// The damaged picture and those predicted from it are not shown; everything before
// it and everything from the next IDR picture on is, and matches ffmpeg's decode.
TEST_P(DamagedNal, CostsAtMostThePicturesUpToTheNextIdr) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  const Damage& damage = GetParam();
  const std::vector<int> owner = picture_of_each_nal(clip);
  std::vector<Bytes> nal_units = clip.nal_units;
  std::size_t second_slice = 0;
  while (owner[second_slice] != damage.picture) ++second_slice;
  damage.apply(nal_units[second_slice + 1]);

  H264Decoder decoder;
  std::vector<DecodedPicture> out = feed_all(decoder, nal_units);
  for (DecodedPicture& picture : decoder.flush()) out.push_back(std::move(picture));
  EXPECT_TRUE(decoder.alive());
  std::vector<bool> shown(CLIP_FRAMES, false);
  for (const DecodedPicture& picture : out) {
    expect_matches_ffmpeg(clip, picture);
    shown.at(picture.index) = true;
  }
  const int next_idr = (damage.picture / CLIP_GOP + 1) * CLIP_GOP;
  for (int index = 0; index < CLIP_FRAMES; ++index) {
    if (index < damage.picture || index >= next_idr) {
      EXPECT_TRUE(shown[index]) << "picture " << index;
    }
  }
  EXPECT_FALSE(shown[damage.picture]);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedNal, testing::ValuesIn(DAMAGES),
                         [](const auto& info) { return std::string(info.param.name); });

// The fallback's input: parameter sets, then an IDR picture and the pictures after it.
TEST(DecodeNewestPicture, GivesTheLastWholePictureOfTheStream) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  const std::vector<int> owner = picture_of_each_nal(clip);
  Bytes stream;
  for (std::size_t i = 0; i < clip.nal_units.size() && owner[i] < 22; ++i) {
    if (owner[i] < 0 || owner[i] >= CLIP_GOP) stream.insert(stream.end(), clip.nal_units[i].begin(), clip.nal_units[i].end());
  }
  const auto picture = decode_newest_picture(stream);
  ASSERT_TRUE(picture.has_value());
  expect_matches_ffmpeg(clip, *picture, CLIP_GOP);
  EXPECT_EQ(picture->index + CLIP_GOP, 21);
}

TEST(DecodeNewestPicture, NothingWithoutAnIdrPicture) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  Bytes stream;
  for (std::size_t i = 0; i < clip.nal_units.size(); ++i) {
    if (nal_type(clip.nal_units[i], 0) != NAL_SLICE_IDR) {
      stream.insert(stream.end(), clip.nal_units[i].begin(), clip.nal_units[i].end());
    }
  }
  EXPECT_FALSE(decode_newest_picture(stream).has_value());
}

}  // namespace
}  // namespace ostrelws
