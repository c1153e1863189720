// A video slot's texture: the slot decoder's newest picture, else a fresh decode of the
// stream's newest whole picture, at most once per interval, never half a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>
#include <thread>

#include "clip_fixture.h"
#include "codecs/h264.h"
#include "codecs/video_decoders.h"
#include "base/util.h"
#include "scene/scene.h"
#include "viewer/video_frames.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using test::shared_clip;

// The slot as the ingest leaves it after the clip's first `pictures` pictures and the
// first slice of the next: parameter sets, the newest IDR picture and picture start.
void stream_into(Scene& scene, int slot, int pictures) {
  const auto& clip = shared_clip();
  VideoSlot& video = scene.videos.slot(slot);
  scene.textures.set_video(slot, true);
  int started = 0;
  for (const Bytes& nal : clip.nal_units) {
    const bool opens = !access_unit_starts(nal).empty();
    if (opens && ++started > pictures + 1) break;
    if (opens) video.au_boundary = video.stream.size();
    if (opens && nal_type(nal, 0) == NAL_SLICE_IDR) video.idr_offset = video.stream.size();
    if (nal_type(nal, 0) == NAL_SPS) video.preamble = nal;
    if (nal_type(nal, 0) == NAL_PPS) video.preamble->insert(video.preamble->end(), nal.begin(), nal.end());
    video.stream.insert(video.stream.end(), nal.begin(), nal.end());
  }
}

int64_t now_ms() { return static_cast<int64_t>(std::llround(wall_time_s() * 1000.0)); }

// A scene with its slot decoders and fresh-decode locks, as the texture route has them.
struct VideoTexture {
  test::TestScene scene;
  VideoDecoders decoders{scene.log};
  FallbackDecodeLocks locks;

  TextureBody frame(int slot, const std::optional<std::string>& previous) {
    return video_frame_bytes(decoders, locks, scene, slot, previous);
  }
};

TEST(VideoFrames, WithoutADecoderTheNewestWholePictureIsDecodedAfresh) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  VideoTexture v;
  Scene& scene = v.scene;
  const int slot = 50;
  stream_into(scene, slot, 21);  // pictures 0..20 whole, 21 begun
  const TextureBody body = v.frame(slot, std::nullopt);
  EXPECT_EQ(body.media_type, "image/png");
  EXPECT_LT(test::mean_abs_diff(test::png_as_rgb(body.body), clip.rgb_frames[20]), 2.0);
  ASSERT_TRUE(scene.videos.slot(slot).decoded_png.has_value());
  EXPECT_EQ(std::string(scene.videos.slot(slot).decoded_png->begin(), scene.videos.slot(slot).decoded_png->end()),
            body.body);
}

TEST(VideoFrames, AFreshDecodeWaitsOutItsIntervalWhenThereIsAPreviousPicture) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  VideoTexture v;
  Scene& scene = v.scene;
  const int slot = 51;
  stream_into(scene, slot, 21);
  scene.videos.slot(slot).http_decode_last_ms = now_ms() - VIDEO_FALLBACK_INTERVAL_MS / 2;
  EXPECT_EQ(v.frame(slot, std::string("previous")).body, "previous");
  // Without a previous picture the interval does not hold it back.
  EXPECT_LT(test::mean_abs_diff(test::png_as_rgb(v.frame(slot, std::nullopt).body), clip.rgb_frames[20]), 2.0);
  scene.videos.slot(slot).http_decode_last_ms = now_ms() - 2 * VIDEO_FALLBACK_INTERVAL_MS;
  EXPECT_NE(v.frame(slot, std::string("previous")).body, "previous");
}

TEST(VideoFrames, WhileAnotherRequestDecodesTheSlotThePreviousPictureIsAnswered) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  VideoTexture v;
  Scene& scene = v.scene;
  const int slot = 54;
  const int other_slot = 55;
  stream_into(scene, slot, 21);
  stream_into(scene, other_slot, 21);
  std::promise<void> held;
  std::promise<void> release;
  std::thread other_request([&] {
    const std::lock_guard decoding(v.locks.of(slot));
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();
  EXPECT_EQ(v.frame(slot, std::string("previous")).body, "previous");
  EXPECT_EQ(v.frame(slot, std::nullopt).body, "");
  const auto decoded = [&](int s) {
    return test::mean_abs_diff(test::png_as_rgb(v.frame(s, std::nullopt).body), clip.rgb_frames[20]);
  };
  EXPECT_LT(decoded(other_slot), 2.0) << "only the busy slot waits";
  release.set_value();
  other_request.join();
  EXPECT_LT(decoded(slot), 2.0);
}

TEST(VideoFrames, ASingleBegunPictureShowsNothingOrThePreviousOne) {
  SKIP_WITHOUT_FFMPEG();
  VideoTexture v;
  Scene& scene = v.scene;
  const int slot = 52;
  stream_into(scene, slot, 0);  // only the first picture's slices, not known to be whole
  EXPECT_EQ(v.frame(slot, std::nullopt).body, "");
  scene.videos.slot(slot).http_decode_last_ms.reset();
  EXPECT_EQ(v.frame(slot, std::string("previous")).body, "previous");
}

TEST(VideoFrames, TheSlotDecodersNewestPictureComesFirstAndIsKept) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = shared_clip();
  VideoTexture v;
  Scene& scene = v.scene;
  const int slot = 53;
  stream_into(scene, slot, 3);
  for (const Bytes& nal : clip.nal_units) v.decoders.feed(slot, nal);
  v.decoders.wait_idle();
  const TextureBody body = v.frame(slot, std::string("previous"));
  EXPECT_LT(test::mean_abs_diff(test::png_as_rgb(body.body), clip.rgb_frames.back()), 2.0);
  ASSERT_TRUE(scene.videos.slot(slot).decoded_png.has_value());
  EXPECT_EQ(scene.videos.slot(slot).decoded_png->size(), body.body.size());
  v.decoders.stop(slot);
  v.decoders.wait_idle();
}

}  // namespace
}  // namespace ostrelws
