/*
 * Checks how Scene::set_user_texture binds a slot, replaces an earlier binding or removes it, and
 * when it prints the double-buffer notice. Each case acts on a slot that is already bound, so a
 * call that fails to replace or remove the old binding is noticed. A second slot shows that other
 * bindings are left alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

// When bound is false the slot must end up without a binding, and double_buffer then stands for
// the notice alone.
struct BindCase {
  const char* name;
  int flags, target, w, h;
  bool bound;
  bool transparent, double_buffer;  // double_buffer: also whether the notice is printed
};

// Bit 0x01 makes the texture transparent and bit 0x02 double-buffered. An invalid target or a size
// of zero or less removes the binding, and the notice is printed even when the target is invalid.
TEST(SetUserTexture, BindsReplacesOrDetaches) {
  const BindCase cases[] = {
      {"plain bind", 0x00, 1, 320, 200, true, false, false},
      {"transparent", 0x01, 2, 64, 32, true, true, false},
      {"double-buffered", 0x02, 3, 64, 32, true, false, true},
      {"both bits, others ignored", 0xFF, 0, 1, 1, true, true, true},
      {"detached target", 0x01, SLOT_INVALID, 64, 32, false, false, false},
      {"detached while double-buffered", 0x02, SLOT_INVALID, 64, 32, false, false, true},
      {"zero width", 0x00, 1, 0, 32, false, false, false},
      {"zero height", 0x00, 1, 64, 0, false, false, false},
      {"negative size", 0x00, 1, -5, 32, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestScene scene;
    // Bound as transparent, so the plain case also shows that the old flag is not carried over.
    scene.set_user_texture(5, 0x01, 0, 10, 10);  // an earlier binding of the slot
    scene.set_user_texture(6, 0x00, 0, 10, 10);  // another slot, never touched
    test::LogCapture log(scene.log);
    scene.set_user_texture(5, c.flags, c.target, c.w, c.h);
    EXPECT_EQ(log.lines(), c.double_buffer ? std::vector<std::string>{"USER_TEXTURE slot=5: double-buffered (v46)"}
                                         : std::vector<std::string>{});

    ASSERT_TRUE(scene.user_textures.contains(6));
    auto it = scene.user_textures.find(5);
    ASSERT_EQ(it != scene.user_textures.end(), c.bound);
    if (!c.bound) continue;
    const UserTexture& tex = it->second;
    EXPECT_EQ(tex.slot, 5);
    EXPECT_EQ(tex.target, c.target);
    EXPECT_EQ(tex.w, c.w);
    EXPECT_EQ(tex.h, c.h);
    EXPECT_EQ(tex.transparent, c.transparent);
    EXPECT_EQ(tex.double_buffer, c.double_buffer);
  }
}

}  // namespace
}  // namespace ostrelws
