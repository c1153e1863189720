/*
 * Checks which parts of a scene Scene::reset clears and which it keeps. The fill function first
 * puts a recognisable value into nearly every part of the scene, then a single reset runs, and the
 * test goes through the groups one by one. Session state returns to that of a new scene, while
 * cached slots, their checksums and labels, and much of the device state stay. A new scene member
 * needs a line in fill and an expectation in the test, or a change in its treatment goes
 * unnoticed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/roots.h"
#include "scene/scene.h"
#include "scene/stock_fonts.h"
#include "scene_test_util.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using Ids = std::vector<uint16_t>;

// A scene after a busy session: objects, bindings, caches, video and device changes.
void fill(Scene& scene) {
  test::add_object(scene, 5, OBJ_TYPE_RECT, DRAW_OBJ_ID_ALL);
  test::add_object(scene, 9, OBJ_TYPE_TEXT, DRAW_OBJ_ID_ROOT_OFFSCREEN_0);
  scene.animators.insert_or_assign(1, Animator{.object_id = 5, .animator_id = 1});
  scene.set_user_texture(3, 0, 0, 32, 32);
  scene.uploads.put({.typ = 3, .slot = 2});
  scene.cache_index.activations[2] = {4, 4};
  scene.images.waiting = {6};
  scene.geometries.waiting = {5};

  scene.images.slots[2] = Bytes{1};
  scene.images.np = Bytes{2};
  scene.fonts.slots[2] = Bytes{3};
  scene.geometries.slots[2] = Geometry{.vertices = {0, 0, 0}};
  scene.geometries.np = Geometry{.vertices = {1, 1, 1}};
  scene.sounds.slots[2] = Bytes{4};
  // The checksum belongs to the image cached in slot 2 above, so both have to survive together.
  scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_IMAGE, 2}, 0x1234u);
  scene.fonts.labels[2] = "mine.sif2";
  scene.textures.show(4, {.bytes = Bytes{1}, .digest = "0123456789abcdef", .mime = "image/png"});
  // One active font replaces a stock one and the next line adds a slot, so the reset has to
  // restore the first and drop the second.
  scene.fonts.active[STOCK_FONT_SLOT_SMALL] = Bytes{'S', 'I', 'F', '2', 0, 0, 0, 0, 9};
  scene.fonts.active[2] = Bytes{3};

  scene.textures.set_video(7, true);
  // The values are given by position, so they depend on the order of the fields in VideoSlot.
  scene.videos.slot(7) = VideoSlot{3, Bytes{0, 0, 1}, Bytes{7}, Bytes{8}, Bytes{7, 8}, 1, 2, Bytes{9}, 1000};

  // The values from here to the accumulator must return to their starting state.
  scene.device.enabled_devices = {DEV_TYPE_CAMERA};
  scene.device.auto_brightness_enabled = true;
  scene.viewport_x = 10;
  scene.viewport_y = 20;
  scene.viewport_w = 100;
  scene.viewport_h = 50;
  scene.frame_count = 99;
  scene.virt_time = 12.5;
  scene.anim_accumulator = 0.01;

  // The values from here on must come through the reset unchanged.
  scene.device.brightness = 42;
  scene.device.powered_on = false;
  scene.device.report_fw_version = {48, 1, 0, 0};
  scene.clipping_enabled = false;
  scene.phone_connected = true;
  scene.playback_mode = true;
  scene._dbg.ops_processed = 17;
}

TEST(SceneReset, ClearsTheSessionAndKeepsPersistentCachesAndDeviceState) {
  test::TestScene scene;
  fill(scene);
  scene.reset();

  // The five objects are the roots alone; objects 5 and 9 are gone and so are their type counts.
  EXPECT_EQ(scene.tree.objects.size(), 5u);
  EXPECT_EQ(scene.tree.order, Ids{DRAW_OBJ_ID_ROOT_SCREEN});
  for (uint16_t root : OFFSCREEN_ROOT_IDS) EXPECT_EQ(scene.tree.offscreen_orders.at(root), Ids{root});
  EXPECT_EQ(scene.tree.obj_root.size(), 5u);
  EXPECT_TRUE(scene.tree.obj_counts.empty());
  test::expect_tree_invariants(scene);

  EXPECT_TRUE(scene.user_textures.empty());
  EXPECT_TRUE(scene.animators.empty());
  EXPECT_TRUE(scene.uploads.empty());
  EXPECT_TRUE(scene.cache_index.activations.empty());
  EXPECT_TRUE(scene.images.waiting.empty());
  // Images and geometries differ here: the np image and the waiting image list are cleared, while
  // the np geometry and the waiting geometry list are kept, as checked further down.
  EXPECT_FALSE(scene.images.np.has_value());
  // Covers both the picture in slot 4 and the video mark on slot 7, since a record with either
  // would make this false.
  EXPECT_TRUE(scene.textures.empty());
  // Active fonts return to the stock set, although the font cached in slot 2 and its label stay.
  EXPECT_EQ(scene.fonts.active, load_stock_fonts());

  EXPECT_TRUE(scene.textures.video_slots().empty());
  EXPECT_TRUE(scene.videos.empty());

  EXPECT_TRUE(scene.device.enabled_devices.empty());
  EXPECT_FALSE(scene.device.auto_brightness_enabled);
  EXPECT_EQ(scene.viewport_x, 0.0);
  EXPECT_EQ(scene.viewport_y, 0.0);
  // The viewport returns to 640 by 400 at the origin, not to an empty one.
  EXPECT_EQ(scene.viewport_w, 640.0);
  EXPECT_EQ(scene.viewport_h, 400.0);
  EXPECT_EQ(scene.frame_count, 0);
  EXPECT_EQ(scene.virt_time, 0.0);
  EXPECT_EQ(scene.anim_accumulator, 0.0);

  EXPECT_EQ(scene.images.slots.at(2), Bytes{1});
  EXPECT_EQ(scene.fonts.slots.at(2), Bytes{3});
  EXPECT_EQ(scene.geometries.slots.at(2).vertices, (std::vector<double>{0, 0, 0}));
  ASSERT_TRUE(scene.geometries.np.has_value());
  EXPECT_EQ(scene.sounds.slots.at(2), Bytes{4});
  // This find returns a pointer, which is null when there is no entry.
  ASSERT_NE(scene.cache_index.crcs.find({CACHE_TYPE_IMAGE, 2}), nullptr);
  EXPECT_EQ(scene.fonts.labels.at(2), "mine.sif2");
  EXPECT_EQ(scene.geometries.waiting, std::vector<int>{5});

  EXPECT_EQ(scene.device.brightness, 42);
  EXPECT_FALSE(scene.device.powered_on);
  EXPECT_EQ(scene.device.report_fw_version, (std::array<int, 4>{48, 1, 0, 0}));
  EXPECT_FALSE(scene.clipping_enabled);
  EXPECT_TRUE(scene.phone_connected);
  EXPECT_TRUE(scene.playback_mode);
  EXPECT_EQ(scene._dbg.ops_processed, 17);
}

}  // namespace
}  // namespace ostrelws
