/*
 * Gives the scene tests one way to add an object and one full consistency check of the tree. The
 * check first walks the lists and notes the root each id was found under, then walks the objects
 * and compares them with those notes. It also counts the types anew and compares the result with
 * the counts the tree maintains.
 */
#include "scene_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "scene/roots.h"

namespace ostrelws::test {

void add_object(Scene& scene, uint16_t id, int obj_type, uint16_t after_id) {
  DrawObject& obj = scene.tree.ensure_obj(id);
  // Has to come before the type is assigned: the count of the old type is lowered by reading it
  // from the object.
  scene.tree.update_obj_type_count(obj, obj_type);
  obj.obj_type = obj_type;
  scene.tree.insert_after(id, after_id);
}

void expect_tree_invariants(const Scene& scene) {
  std::map<uint16_t, const std::vector<uint16_t>*> lists{
      {static_cast<uint16_t>(DRAW_OBJ_ID_ROOT_SCREEN), &scene.tree.order}};
  for (uint16_t root : OFFSCREEN_ROOT_IDS) {
    auto it = scene.tree.offscreen_orders.find(root);
    ASSERT_NE(it, scene.tree.offscreen_orders.end()) << "no list for root " << root;
    lists[root] = &it->second;
  }

  std::map<uint16_t, uint16_t> listed_under;
  for (const auto& [root, list] : lists) {
    ASSERT_FALSE(list->empty());
    EXPECT_EQ(list->front(), root);
    // Starts after the root, which need not be an object, since removing everything drops the root
    // objects but keeps the lists.
    for (std::size_t i = 1; i < list->size(); ++i) {
      const uint16_t id = (*list)[i];
      EXPECT_FALSE(is_root(id)) << "root " << id << " inside the list of " << root;
      // The map spans all the lists, so emplace fails for an id repeated in one list as well as
      // for one found in two.
      EXPECT_TRUE(listed_under.emplace(id, root).second) << id << " is listed twice";
      EXPECT_TRUE(scene.tree.objects.contains(id)) << id << " is listed but not an object";
    }
  }

  std::map<std::string, int> counts;
  for (const auto& [id, obj] : scene.tree.objects) {
    EXPECT_EQ(obj.object_id, id);
    if (obj.obj_type != OBJ_TYPE_INVALID) {
      auto name = OBJ_TYPE_NAMES.find(obj.obj_type);
      ++counts[name != OBJ_TYPE_NAMES.end() ? std::string(name->second)
                                            : "typ_" + std::to_string(obj.obj_type)];
    }
    if (is_root(id)) continue;
    auto listed = listed_under.find(id);
    // An object that was created but not yet placed fails here. The assertion ends this helper,
    // not the test that called it.
    ASSERT_NE(listed, listed_under.end()) << id << " is in no list";
    auto root = scene.tree.obj_root.find(id);
    ASSERT_NE(root, scene.tree.obj_root.end()) << id << " has no obj_root";
    EXPECT_EQ(root->second, listed->second) << "obj_root of " << id;
  }
  // The maps must match entry by entry, so a type left behind with a count of zero fails as well.
  EXPECT_EQ(scene.tree.obj_counts, counts);
}

}  // namespace ostrelws::test
