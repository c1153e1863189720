/*
 * Pins the exact text of get_ascii_tree for a fresh scene and for one with highlights, notes and
 * animators. The second test fills the object tree and the animator table directly and compares
 * the whole drawing as one string, so any change of column width, order or symbol shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "scene/scene.h"
#include "scene_test_util.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

TEST(AsciiTree, NewSceneWithDefaults) {
  test::TestScene scene;
  EXPECT_EQ(scene.get_ascii_tree(),
            "--- SCENE TREE ---\n"
            "└─[ID:65520]INVALID      pos=(    0.0,    0.0) -> (no_animation) @ pos=(0.0, 0.0)");
}

TEST(AsciiTree, DescribesOnScreenObjectsWithHighlightsNotesAndAnimators) {
  test::TestScene scene;
  test::add_object(scene, 5, OBJ_TYPE_RECT, DRAW_OBJ_ID_ALL);
  test::add_object(scene, 6, OBJ_TYPE_TEXT, DRAW_OBJ_ID_ALL);
  test::add_object(scene, 7, 2, DRAW_OBJ_ID_ALL);
  // This object hangs under an off-screen root, so neither it nor its animator 4 may appear in the
  // drawing.
  test::add_object(scene, 9, OBJ_TYPE_RECT, DRAW_OBJ_ID_ROOT_OFFSCREEN_0);

  DrawObject& rect = scene.tree.objects.at(5);
  rect.x = 10;
  rect.y = 20;
  rect.w = 30;
  rect.h = 40;
  DrawObject& text = scene.tree.objects.at(6);
  text.x = -3.5;
  text.y = 100;
  // The drawing cuts this after thirty characters, at "lon". The ö is two bytes in UTF-8 but
  // counts as one, so a cut by bytes would end a letter earlier.
  text.text = "Hello, wörld! This text is longer than thirty";
  DrawObject& other = scene.tree.objects.at(7);
  other.x = 320;
  other.y = 200;
  other.texture_slot = 3;

  // Inserted out of id order: the drawing follows insertion order.
  scene.animators.insert_or_assign(
      7, Animator{.object_id = 5, .animator_id = 7, .animator_type = 40, .delta = 0.25});
  scene.animators.insert_or_assign(
      2, Animator{.object_id = 5, .animator_id = 2, .animator_type = 1, .delta = 1.5});
  scene.animators.insert_or_assign(
      3, Animator{.object_id = 5, .animator_id = 3, .animator_type = 5, .delta = -2.0});
  scene.animators.insert_or_assign(
      4, Animator{.object_id = 9, .animator_id = 4, .animator_type = 1, .delta = 1.0});

  // Type 1 is named X and prints as ANIMATOR_X, a name that already has the prefix does not get it
  // twice, and type 40, without a name, prints its number. Object 6 is highlighted but has no
  // animator, hence [NO ANIMATOR DATA] where the plain object 7 gets (no_animation).
  const std::string tree = scene.get_ascii_tree({5, 6}, "ANOMALIES", {{6, "overlaps"}},
                                                {{1, "X"}, {5, "ANIMATOR_ALPHA"}});
  EXPECT_EQ(tree,
            "--- ANOMALIES ---\n"
            "├─[ID:65520]INVALID      pos=(    0.0,    0.0) -> (no_animation) @ pos=(0.0, 0.0)\n"
            "├─[ID:  5]RECT         pos=(   10.0,   20.0) size= 30.0x 40.0 🧨 -> "
            "delta:0.25, type:ANIMATOR_TYPE_40 | delta:1.50, type:ANIMATOR_X | "
            "delta:-2.00, type:ANIMATOR_ALPHA\n"
            "├─[ID:  6]TEXT         pos=(   -3.5,  100.0) text='Hello, wörld! This text is lon' "
            "🧨 (overlaps) -> [NO ANIMATOR DATA]\n"
            "└─[ID:  7]TYPE_2       pos=(  320.0,  200.0) tex=3 -> (no_animation) @ pos=(320.0, "
            "200.0)");
}

}  // namespace
}  // namespace ostrelws
