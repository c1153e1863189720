/*
 * Checks what Scene::remove takes away and what it leaves, for a single object, a whole root and
 * the id that stands for everything. Each test starts from the same scene made by populate, with
 * objects in two lists and animators tied to them by id. After the removal the tests compare
 * objects, lists and animators, and also the user textures, uploads, pictures and cached images,
 * because the wider removal reaches further than the others.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scene/roots.h"
#include "scene/scene.h"
#include "scene_test_util.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using test::add_object;
using test::expect_tree_invariants;
using Ids = std::vector<uint16_t>;

constexpr uint16_t SCREEN = DRAW_OBJ_ID_ROOT_SCREEN;
constexpr uint16_t OFF2 = DRAW_OBJ_ID_ROOT_OFFSCREEN_2;

// On screen: a CLIP (5) with 6 and 7 drawn after it; in buffer 2: 9 and 10.
// Animator n drives object n; animator 42 points at an object that does not exist.
void populate(Scene& scene) {
  // Appending at the front gives the screen list 5, 6, 7 after its root, and placing 10 after 9
  // gives the buffer list 9, 10.
  add_object(scene, 5, OBJ_TYPE_CLIP, DRAW_OBJ_ID_ALL);
  add_object(scene, 6, OBJ_TYPE_RECT, DRAW_OBJ_ID_ALL);
  add_object(scene, 7, OBJ_TYPE_TEXT, DRAW_OBJ_ID_ALL);
  add_object(scene, 9, OBJ_TYPE_RECT, OFF2);
  add_object(scene, 10, OBJ_TYPE_ELLIPSE, 9);
  for (uint16_t id : {5, 6, 7, 9, 10, 42}) {
    scene.animators.insert_or_assign(id, Animator{.object_id = id, .animator_id = id});
  }
  // Bindings and uploads go when everything is removed, but not with a single object or root; the
  // picture and the cached image below survive both.
  scene.set_user_texture(3, 0, 2, 64, 64);
  scene.uploads.put({.typ = 3, .slot = 1});
  scene.textures.show(1, {.bytes = Bytes{1, 2, 3}});
  scene.images.slots[1] = Bytes{4, 5, 6};
}

Ids live_objects(const Scene& scene) {
  Ids ids;
  for (const auto& [id, obj] : scene.tree.objects) {
    if (!is_root(id)) ids.push_back(id);
  }
  // Sorted so that the expected lists do not depend on the order in which the object container is
  // walked.
  std::sort(ids.begin(), ids.end());
  return ids;
}

Ids animator_ids(const Scene& scene) {
  Ids ids;
  // These ids are not sorted; the expected lists use the ascending order in which populate adds
  // them.
  for (const auto& [id, a] : scene.animators) ids.push_back(id);
  return ids;
}

struct RemoveCase {
  const char* name;
  uint16_t id;
  Ids objects;  // non-root objects left, sorted
  Ids order;
  Ids offscreen2;
  Ids animators;
};

// Animators go with the object they point at. Removing the screen root drops animators 5, 6 and 7,
// but 42 stays because its object is not under that root; removing id 42 itself drops it although
// no such object exists.
TEST(SceneRemove, RemovesOneObjectOrAWholeRoot) {
  const RemoveCase cases[] = {
      {"an on-screen object", 6, {5, 7, 9, 10}, {SCREEN, 5, 7}, {OFF2, 9, 10}, {5, 7, 9, 10, 42}},
      {"a CLIP leaves the objects after it", 5, {6, 7, 9, 10}, {SCREEN, 6, 7}, {OFF2, 9, 10},
       {6, 7, 9, 10, 42}},
      {"an offscreen object", 9, {5, 6, 7, 10}, {SCREEN, 5, 6, 7}, {OFF2, 10}, {5, 6, 7, 10, 42}},
      {"a missing object drops its animators", 42, {5, 6, 7, 9, 10}, {SCREEN, 5, 6, 7},
       {OFF2, 9, 10}, {5, 6, 7, 9, 10}},
      {"the screen root", SCREEN, {9, 10}, {SCREEN}, {OFF2, 9, 10}, {9, 10, 42}},
      {"an offscreen root", OFF2, {5, 6, 7}, {SCREEN, 5, 6, 7}, {OFF2}, {5, 6, 7, 42}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene scene;
    populate(scene);
    scene.remove(c.id);
    EXPECT_EQ(live_objects(scene), c.objects);
    EXPECT_EQ(scene.tree.order, c.order);
    EXPECT_EQ(scene.tree.offscreen_orders.at(OFF2), c.offscreen2);
    EXPECT_EQ(animator_ids(scene), c.animators);
    // Removing a root empties its list but keeps the root's own object.
    for (uint16_t root : {SCREEN, OFF2}) EXPECT_TRUE(scene.tree.objects.contains(root));
    EXPECT_EQ(scene.user_textures.size(), 1u);
    EXPECT_EQ(scene.uploads.size(), 1u);
    expect_tree_invariants(scene);
  }
}

// The objects that stand for the roots go too, yet each list keeps its root id as first entry, and
// that is enough for later additions.
TEST(SceneRemove, RemovingEverythingAlsoDropsTheRootPlaceholders) {
  test::TestScene scene;
  populate(scene);
  scene.remove(DRAW_OBJ_ID_ALL);

  EXPECT_TRUE(scene.tree.objects.empty());
  EXPECT_TRUE(scene.tree.obj_root.empty());
  EXPECT_EQ(scene.tree.order, Ids{SCREEN});
  for (uint16_t root : OFFSCREEN_ROOT_IDS) EXPECT_EQ(scene.tree.offscreen_orders.at(root), Ids{root});
  EXPECT_TRUE(scene.tree.obj_counts.empty());
  EXPECT_TRUE(scene.animators.empty());
  EXPECT_TRUE(scene.user_textures.empty());
  EXPECT_TRUE(scene.uploads.empty());
  EXPECT_EQ(scene.textures.at(1).picture.value().bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(scene.images.slots.at(1), (Bytes{4, 5, 6}));

  // Placing still works without root objects: 12 finds its list through the root id, and 13 gets
  // the same root through its anchor 12.
  add_object(scene, 11, OBJ_TYPE_RECT, DRAW_OBJ_ID_INVALID);
  add_object(scene, 12, OBJ_TYPE_RECT, OFF2);
  add_object(scene, 13, OBJ_TYPE_RECT, 12);
  EXPECT_EQ(scene.tree.order, (Ids{SCREEN, 11}));
  EXPECT_EQ(scene.tree.offscreen_orders.at(OFF2), (Ids{OFF2, 12, 13}));
  EXPECT_EQ(scene.tree.obj_root.at(13), OFF2);
  expect_tree_invariants(scene);
}

}  // namespace
}  // namespace ostrelws
