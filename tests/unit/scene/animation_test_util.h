#pragma once
// A scene with one on-screen object and the animators under test, stepped frame by frame.
#include <functional>
#include <vector>

#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "scene_test_util.h"
#include "test_scene.h"

namespace ostrelws::test {

struct AnimatedObject {
  static constexpr uint16_t ID = 1;

  test::TestScene scene;
  DrawObject& obj;

  AnimatedObject() : obj(make_obj(scene)) {}

  // Stored under its own animator id, driving object ID.
  Animator& animate(Animator a) {
    a.object_id = ID;
    return scene.animators.insert_or_assign(a.animator_id, a);
  }

  // The value read after each of `frames` frames.
  template <class Read>
  auto run(int frames, Read read) {
    std::vector<decltype(read())> values;
    for (int i = 0; i < frames; ++i) {
      scene.apply_animators();
      values.push_back(read());
    }
    return values;
  }

 private:
  static DrawObject& make_obj(Scene& scene) {
    add_object(scene, ID, OBJ_TYPE_RECT_FILLED, 0);
    return scene.tree.objects.at(ID);
  }
};

}  // namespace ostrelws::test
