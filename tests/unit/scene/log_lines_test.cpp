/*
 * Checks which debug lines creating and removing scene objects write while the command topic is
 * on, and that the same calls write nothing while it is off. Each case runs on a new scene with
 * object 7 on screen and object 9 under root 0xFFF2. The capture belongs to the fixture and
 * outlives these scenes, so it is cleared after the setup and before the action.
 */
#include <gtest/gtest.h>

#include "log_capture.h"

#include <functional>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "scene/cache_persistence.h"
#include "scene/scene.h"
#include "scene_test_util.h"

namespace ostrelws {
namespace {

// Collects the messages of the scenes' debug log (without their time stamps) while the
// command topic is switched on or off.
class SceneLogLines : public testing::Test {
 protected:
  // Has to be declared before lines_, which is constructed from it.
  DebugLog log_{nullptr};
  test::LogCapture lines_{log_};
};

struct LogCase {
  const char* name;
  std::function<void(Scene&)> action;
  std::vector<std::string> expected;
};

// Removing root 0xFFF2 logs object 9 first and then the root, while removing 0xFFFF gives a single
// line and none per object.
TEST_F(SceneLogLines, CommandTopicLinesOfTreeOperations) {
  const LogCase cases[] = {
      {"create", [](Scene& s) { s.tree.ensure_obj(5); }, {"✅ SCENE: Created NEW object id=5"}},
      {"existing object", [](Scene& s) { s.tree.ensure_obj(0xFFF0); }, {}},
      {"remove", [](Scene& s) { s.remove(7); }, {"SCENE: Removed object 7"}},
      {"remove missing", [](Scene& s) { s.remove(42); },
       {"SCENE: REMOVE requested for missing object 42"}},
      {"remove a root", [](Scene& s) { s.remove(0xFFF2); },
       {"SCENE: Removed object 9", "SCENE: Removed ALL objects under root=0xFFF2"}},
      {"remove everything", [](Scene& s) { s.remove(0xFFFF); }, {"SCENE: Removed ALL objects"}},
  };
  for (bool topic_on : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (topic_on ? " (topic on)" : " (topic off)"));
      Scene scene(log_, CACHE_DIR);
      test::add_object(scene, 7, OBJ_TYPE_RECT, DRAW_OBJ_ID_ALL);
      test::add_object(scene, 9, OBJ_TYPE_RECT, 0xFFF2);
      // Drops whatever the two additions logged, so the comparison sees the action's lines alone.
      lines_.clear();
      log_.switches.LOG_CMDS = topic_on;
      c.action(scene);
      log_.switches.LOG_CMDS = false;
      EXPECT_EQ(lines_.lines(), topic_on ? c.expected : std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace ostrelws
