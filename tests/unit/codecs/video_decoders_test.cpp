/*
 * Feeds the NAL units of a shared test clip to VideoDecoders and checks the newest picture and the
 * counters of each slot. Decoding goes on behind feed, so a test calls wait_idle before it looks
 * at results. The tests are skipped where FFmpeg is not available.
 */
#include <gtest/gtest.h>

#include <vector>

#include "clip_fixture.h"
#include "base/debug_log.h"
#include "codecs/video_decoders.h"

namespace ostrelws {
namespace {

using test::CLIP_FRAMES;
using test::shared_clip;

constexpr int SLOT = 7;

// Feeds the units from up to but not including to, stopping at the clip's end, and returns once
// they have been worked off.
void feed_nals(VideoDecoders& decoders, int slot, std::size_t from, std::size_t to) {
  const auto& clip = shared_clip();
  for (std::size_t i = from; i < to && i < clip.nal_units.size(); ++i) decoders.feed(slot, clip.nal_units[i]);
  decoders.wait_idle();
}

TEST(VideoDecoders, LatestPngIsTheNewestPictureEncodedOnce) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  DebugLog log(nullptr);
  VideoDecoders decoders(log);
  EXPECT_EQ(decoders.latest_png(SLOT).png, "");
  feed_nals(decoders, SLOT, 0, clip.nal_units.size());

  const SlotPng first = decoders.latest_png(SLOT);
  EXPECT_EQ(first.frame, CLIP_FRAMES - 1);
  // The clip's coding is lossy, so the picture is compared by mean difference and not byte for
  // byte.
  EXPECT_LT(test::mean_abs_diff(test::png_as_rgb(first.png), clip.rgb_frames.back()), 2.0);
  const SlotPng again = decoders.latest_png(SLOT);
  EXPECT_EQ(again.frame, first.frame);
  EXPECT_EQ(again.png, first.png);

  const VideoSlotStats stats = decoders.stats().at(SLOT);
  EXPECT_EQ(stats.frames_received, CLIP_FRAMES);
  EXPECT_EQ(stats.frames_decoded, CLIP_FRAMES);
  EXPECT_EQ(stats.width, clip.width);
  EXPECT_EQ(stats.height, clip.height);
}

TEST(VideoDecoders, RestartStartsOverAndStopForgetsTheSlot) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  DebugLog log(nullptr);
  VideoDecoders decoders(log);
  feed_nals(decoders, SLOT, 0, clip.nal_units.size() / 2);
  ASSERT_GT(decoders.latest_png(SLOT).frame, 0);

  decoders.restart(SLOT);
  decoders.wait_idle();
  EXPECT_EQ(decoders.latest_png(SLOT).png, "");
  feed_nals(decoders, SLOT, 0, 8);  // parameter sets, the first picture, the second's first slice
  EXPECT_EQ(decoders.latest_png(SLOT).frame, 0);
  // The second picture counts as received from its first slice on, while the newest finished one
  // is still frame 0.
  EXPECT_EQ(decoders.stats().at(SLOT).frames_received, 2);

  decoders.stop(SLOT);
  decoders.wait_idle();
  EXPECT_EQ(decoders.latest_png(SLOT).png, "");
  EXPECT_FALSE(decoders.stats().contains(SLOT));
}

// Slots are decoded independently: interleaving two streams changes neither.
TEST(VideoDecoders, InterleavedSlotsKeepTheirOwnOrder) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  DebugLog log(nullptr);
  VideoDecoders decoders(log);
  // Half of the units may end inside a picture, so slot 2 is compared with whichever frame it
  // reports.
  const std::size_t half = clip.nal_units.size() / 2;
  for (std::size_t i = 0; i < clip.nal_units.size(); ++i) {
    decoders.feed(1, clip.nal_units[i]);
    if (i < half) decoders.feed(2, clip.nal_units[i]);
  }
  decoders.wait_idle();
  EXPECT_EQ(decoders.stats().at(1).frames_decoded, CLIP_FRAMES);
  const SlotPng second = decoders.latest_png(2);
  // The frame number indexes rgb_frames below, so a negative one has to end the test here.
  ASSERT_GE(second.frame, 0);
  EXPECT_LT(test::mean_abs_diff(test::png_as_rgb(second.png), clip.rgb_frames[second.frame]), 2.0);
}

}  // namespace
}  // namespace ostrelws
