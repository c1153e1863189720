// The HUD renderer's memo between frames: a text is drawn once while its slot keeps its
// font and afresh with a new one; a static texture is decoded once per digest.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "test_scene.h"
#include "viewer/hud_memo.h"

namespace ostrelws {
namespace {

TEST(HudMemo, ATextIsDrawnAgainWithTheNewFontOfItsSlot) {
  test::TestScene scene;
  HudMemo memo;
  const render::TextRequest request{.font_slot = 0, .text = "Memo", .scale = 1.0, .alignment = 0, .colour = 0xFFFFFFFFu};
  const auto small = memo.text(scene, request);
  ASSERT_TRUE(small);
  const auto again = memo.text(scene, request);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->image, small->image) << "the same picture, not drawn again";

  // Slot 1's stock font (43 px) bound to slot 0: the same request draws twice as tall.
  {
    std::lock_guard lock(scene.lock);
    scene.fonts.active[0] = *scene.fonts.bound(1);
  }
  const auto large = memo.text(scene, request);
  ASSERT_TRUE(large);
  EXPECT_GT(large->image->h, small->image->h * 3 / 2);

  {
    std::lock_guard lock(scene.lock);
    scene.fonts.active.erase(0);
  }
  EXPECT_FALSE(memo.text(scene, request)) << "a slot without a font draws nothing";
  EXPECT_FALSE(memo.text(scene, {.font_slot = 1, .text = "", .scale = 1, .alignment = 0, .colour = 0xFFFFFFFFu}));
}

TEST(HudMemo, AStaticTextureIsDecodedOncePerDigest) {
  HudMemo memo;
  int decodes = 0;
  const auto decode = [&decodes]() -> std::optional<RgbaImage> {
    ++decodes;
    return make_rgba_image(2, 1, {static_cast<uint8_t>(decodes), 0, 0, 255});
  };
  EXPECT_EQ(memo.texture(20, "aaaa", decode)->pixels[0], 1);
  EXPECT_EQ(memo.texture(20, "aaaa", decode)->pixels[0], 1);
  EXPECT_EQ(memo.texture(20, "bbbb", decode)->pixels[0], 2);
  EXPECT_EQ(memo.texture(21, "aaaa", decode)->pixels[0], 3);
  EXPECT_EQ(decodes, 3);
  int failures = 0;
  const auto broken = [&failures]() -> std::optional<RgbaImage> {
    ++failures;
    return std::nullopt;
  };
  EXPECT_FALSE(memo.texture(22, "cccc", broken));
  EXPECT_FALSE(memo.texture(22, "cccc", broken));
  EXPECT_EQ(failures, 1) << "a picture that does not decode is not tried every frame";
}

}  // namespace
}  // namespace ostrelws
