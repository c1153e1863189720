/*
 * Checks how the scene tree creates, orders and counts objects. Creating an object and placing it
 * are separate steps: ensure_obj makes the record, and insert_after puts its id in the list of one
 * root, from rear to front. The add_object helper does both and keeps the type counts in step.
 * Most tests replay short sequences of additions and compare whole lists, then let
 * expect_tree_invariants check that objects, lists, roots and counts still agree.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scene/roots.h"
#include "scene/scene.h"
#include "scene/stock_fonts.h"
#include "scene_test_util.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using test::add_object;
using test::expect_tree_invariants;
using Ids = std::vector<uint16_t>;

constexpr uint16_t SCREEN = DRAW_OBJ_ID_ROOT_SCREEN;
constexpr uint16_t OFF1 = DRAW_OBJ_ID_ROOT_OFFSCREEN_1;
constexpr uint16_t OFF2 = DRAW_OBJ_ID_ROOT_OFFSCREEN_2;
// As an anchor this id means the front of the list; Scene::remove takes the same id to mean
// everything.
constexpr uint16_t FRONT = DRAW_OBJ_ID_ALL;
// As an anchor this id means directly after the root, so the newest such object becomes the
// rear-most.
constexpr uint16_t BEHIND = DRAW_OBJ_ID_INVALID;

// The roots are one for the screen and four offscreen, each an object that is its own root and
// opens its own list.
TEST(NewScene, HasFiveEmptyRootsAndTheStockFonts) {
  test::TestScene scene;
  EXPECT_EQ(scene.tree.order, Ids{SCREEN});
  ASSERT_EQ(scene.tree.offscreen_orders.size(), 4u);
  for (uint16_t root : OFFSCREEN_ROOT_IDS) EXPECT_EQ(scene.tree.offscreen_orders.at(root), Ids{root});

  EXPECT_EQ(scene.tree.objects.size(), 5u);
  for (const auto& [id, obj] : scene.tree.objects) {
    EXPECT_TRUE(is_root(id));
    EXPECT_EQ(obj.obj_type, OBJ_TYPE_INVALID);
    EXPECT_EQ(scene.tree.obj_root.at(id), id);
  }
  // Roots carry the invalid type, which is not counted, so five objects still give an empty map.
  EXPECT_TRUE(scene.tree.obj_counts.empty());
  EXPECT_EQ(scene.fonts.active, load_stock_fonts());
  for (const auto& [slot, data] : load_stock_fonts()) EXPECT_EQ(scene.fonts.labels.at(slot), "stock");
  expect_tree_invariants(scene);
}

// One addition: the object to place and the anchor id it goes after.
struct Step {
  uint16_t id;
  uint16_t after;
};

struct PlacementCase {
  const char* name;
  std::vector<Step> steps;
  Ids order;
  std::map<uint16_t, Ids> offscreen;  // lists not named here stay [root]
};

// Anchors are looked up once the object has left its old place. With 5 and 6 in the list, placing
// 5 after itself finds no anchor, so 5 is appended and the order becomes 6, 5. BEHIND and FRONT
// keep an object in the list it is already in; moving it to another list takes a root or an object
// of that list as anchor.
TEST(InsertAfter, PlacesObjectsInTheRightListAndPosition) {
  const PlacementCase cases[] = {
      {"behind the root is rear-most", {{5, BEHIND}, {6, BEHIND}}, {SCREEN, 6, 5}, {}},
      {"0xFFFF is front-most", {{5, BEHIND}, {6, BEHIND}, {7, FRONT}}, {SCREEN, 6, 5, 7}, {}},
      {"directly after an anchor", {{5, BEHIND}, {6, 5}, {7, 5}}, {SCREEN, 5, 7, 6}, {}},
      {"after the screen root is like behind it", {{5, BEHIND}, {6, SCREEN}}, {SCREEN, 6, 5}, {}},
      {"an unknown anchor appends", {{5, BEHIND}, {6, BEHIND}, {7, 1234}}, {SCREEN, 6, 5, 7}, {}},
      {"re-adding moves", {{5, BEHIND}, {6, BEHIND}, {5, FRONT}}, {SCREEN, 6, 5}, {}},
      {"re-adding after itself appends", {{5, BEHIND}, {6, FRONT}, {5, 5}}, {SCREEN, 6, 5}, {}},
      {"an offscreen root anchor", {{9, OFF1}}, {SCREEN}, {{OFF1, {OFF1, 9}}}},
      {"an anchor in an offscreen list",
       {{9, OFF1}, {10, 9}, {11, OFF1}},
       {SCREEN},
       {{OFF1, {OFF1, 11, 9, 10}}}},
      {"behind keeps an offscreen object in its buffer",
       {{9, OFF1}, {10, OFF1}, {9, BEHIND}},
       {SCREEN},
       {{OFF1, {OFF1, 9, 10}}}},
      {"front keeps an offscreen object in its buffer",
       {{9, OFF1}, {10, OFF1}, {10, FRONT}},
       {SCREEN},
       {{OFF1, {OFF1, 9, 10}}}},
      {"screen to offscreen", {{5, BEHIND}, {6, BEHIND}, {5, OFF2}}, {SCREEN, 6}, {{OFF2, {OFF2, 5}}}},
      {"offscreen to screen", {{5, BEHIND}, {9, OFF1}, {9, 5}}, {SCREEN, 5, 9}, {}},
      {"offscreen to another buffer",
       {{9, OFF1}, {9, OFF2}},
       {SCREEN},
       {{OFF2, {OFF2, 9}}}},
      {"a root is never moved", {{5, BEHIND}, {SCREEN, FRONT}, {OFF1, 5}}, {SCREEN, 5}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene scene;
    for (const Step& s : c.steps) add_object(scene, s.id, OBJ_TYPE_RECT, s.after);
    EXPECT_EQ(scene.tree.order, c.order);
    for (uint16_t root : OFFSCREEN_ROOT_IDS) {
      // A list the case does not name must hold its root alone, which also catches an object left
      // behind in its old buffer.
      auto expected = c.offscreen.find(root);
      EXPECT_EQ(scene.tree.offscreen_orders.at(root),
                expected != c.offscreen.end() ? expected->second : Ids{root})
          << "offscreen root " << root;
    }
    expect_tree_invariants(scene);
  }
}

// The steps share one scene, so each row is the running total. Object 5 going from RECT to TEXT
// takes one from RECT, and repeating TEXT changes nothing. A type without a name is counted as
// typ_ and its number, and a count that reaches zero loses its entry.
TEST(TypeCounts, FollowTheCurrentTypeOfEveryObject) {
  struct CountStep {
    uint16_t id;
    int type;
    std::map<std::string, int> counts;
  };
  const CountStep steps[] = {
      {5, OBJ_TYPE_RECT, {{"RECT", 1}}},
      {6, OBJ_TYPE_RECT, {{"RECT", 2}}},
      {5, OBJ_TYPE_TEXT, {{"RECT", 1}, {"TEXT", 1}}},
      {5, OBJ_TYPE_TEXT, {{"RECT", 1}, {"TEXT", 1}}},
      {7, 2, {{"RECT", 1}, {"TEXT", 1}, {"typ_2", 1}}},
      {6, OBJ_TYPE_INVALID, {{"TEXT", 1}, {"typ_2", 1}}},
      {7, OBJ_TYPE_ELLIPSE_FILLED, {{"ELLIPSE_FILLED", 1}, {"TEXT", 1}}},
  };
  test::TestScene scene;
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "object " << s.id << " becomes type " << s.type);
    add_object(scene, s.id, s.type, FRONT);
    EXPECT_EQ(scene.tree.obj_counts, s.counts);
  }
}

// Object 5 is a RECT that was never counted, so changing its type has no RECT entry to lower; the
// map must end with TEXT alone and no entry of minus one.
TEST(TypeCounts, AStaleCountNeverGoesNegative) {
  test::TestScene scene;
  DrawObject& obj = scene.tree.ensure_obj(5);
  obj.obj_type = OBJ_TYPE_RECT;  // typed without being counted
  scene.tree.update_obj_type_count(obj, OBJ_TYPE_TEXT);
  EXPECT_EQ(scene.tree.obj_counts, (std::map<std::string, int>{{"TEXT", 1}}));
}

TEST(EnsureObj, CreatesOnceWithDefaultsAndDoesNotPlace) {
  test::TestScene scene;
  DrawObject& created = scene.tree.ensure_obj(42);
  EXPECT_EQ(created.object_id, 42);
  EXPECT_EQ(created.obj_type, OBJ_TYPE_INVALID);
  created.x = 7.0;
  // The second call has to return the same record; a new one would have lost the 7.0.
  EXPECT_EQ(scene.tree.ensure_obj(42).x, 7.0);
  EXPECT_EQ(scene.tree.order, Ids{SCREEN});
  // Being in a list and having a root both come from insert_after, so neither holds yet.
  EXPECT_FALSE(scene.tree.obj_root.contains(42));
}

}  // namespace
}  // namespace ostrelws
