#include "viewer/scene_objects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/render_sources.h"
#include "scene/stock_fonts.h"
#include "snapshot_test_util.h"

namespace ostrelws {
namespace {

using render::PixelBox;

// Whole pixels outward of a picture drawn at (x, y).
PixelBox inked(double x, double y, int w, int h) {
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  return {x0, y0, static_cast<int>(std::ceil(x + w)) - x0, static_cast<int>(std::ceil(y + h)) - y0};
}

// The records the queries read are the ones the scene document writes, placed where the
// renderer draws them: a text as the HUD's picture of it, a matrix and the viewport's
// corner applied.
TEST(SceneObjects, BoxesFollowTheDocumentOfTheScene) {
  AppState app(nullptr);
  app.scene.viewport_x = 8;
  app.scene.viewport_y = 4;
  DrawObject& label = test::add_object(app.scene, 1, OBJ_TYPE_TEXT);
  label.x = 100;
  label.y = 50;
  label.text = "Ready";
  label.font_slot = STOCK_FONT_SLOT_SMALL;
  label.text_scale = 2.0;
  label.text_align = 1;
  DrawObject& panel = test::add_object(app.scene, 2, OBJ_TYPE_RECT_FILLED);
  panel.x = 10;
  panel.y = 20;
  panel.w = 30;
  panel.h = 40;
  panel.mat3x3 = std::array<double, 9>{1, 0, 5, 0, 1, 6, 0, 0, 1};

  TexturePictures pictures;
  HudMemo memo;
  const auto picture = memo.text(app.scene, render::TextRequest{STOCK_FONT_SLOT_SMALL, "Ready", 2.0, 1, 0xFFFFFFFFu});
  ASSERT_TRUE(picture && picture->image) << "the stock fonts beside the program";

  const auto found = find_scene_objects(app, pictures, memo, {});
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].text, "Ready");
  EXPECT_EQ((*found)[0].box, inked(108 + picture->dx, 54 + picture->dy, picture->image->w, picture->image->h));
  EXPECT_TRUE((*found)[0].visible);
  EXPECT_EQ((*found)[1].box, (PixelBox{23, 30, 30, 40}));

  app.scene.device.display_on = false;
  scene_query::ObjectFilter visible;
  visible.visible = true;
  const auto dark = find_scene_objects(app, pictures, memo, visible);
  ASSERT_TRUE(dark);
  EXPECT_TRUE(dark->empty());
}

}  // namespace
}  // namespace ostrelws
