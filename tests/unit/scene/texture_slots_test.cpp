#include <gtest/gtest.h>

#include <set>

#include "base/util.h"
#include "scene/texture_slot.h"

namespace ostrelws {
namespace {

const Bytes PNG_HEAD = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

TEST(TextureSlots, ABoundPictureCarriesTheDigestAndMediaTypeOfItsBytes) {
  TextureSlots textures;
  textures.bind(3, PNG_HEAD);
  const TexturePicture* picture = textures.picture(3);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->bytes, PNG_HEAD);
  EXPECT_EQ(picture->digest, _short_digest(PNG_HEAD));
  EXPECT_EQ(picture->mime, "image/png");
  EXPECT_FALSE(textures.is_video(3));
}

// A cache clear takes the pictures but not the streams; a record with neither is gone.
TEST(TextureSlots, StreamsOutliveTheirPicturesAndEmptyRecordsGo) {
  TextureSlots textures;
  textures.set_video(2, true);
  textures.bind(2, Bytes{0, 0, 1});
  textures.bind(5, PNG_HEAD);
  textures.bind(2, PNG_HEAD);  // an image bound over a stream leaves the stream running
  EXPECT_EQ(textures.video_slots(), std::set<int>{2});

  textures.drop_pictures();
  EXPECT_EQ(textures.picture(2), nullptr);
  EXPECT_THROW(textures.at(5), std::out_of_range);
  EXPECT_TRUE(textures.is_video(2));

  textures.set_video(2, false);
  EXPECT_TRUE(textures.empty());
  textures.set_video(9, false);
  EXPECT_TRUE(textures.empty());
}

}  // namespace
}  // namespace ostrelws
