// The scene lock tells the scene's change count when a hold may have changed what is drawn:
// once, at the outermost release of a writing hold, and never for a reading one.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "scene/scene_lock.h"

namespace ostrelws {
namespace {

TEST(SceneLock, MovesTheCountOnceWhenTheOutermostWritingHoldEnds) {
  ChangeCount changes;
  SceneLock lock(changes);
  const struct {
    const char* what;
    void (*hold)(SceneLock&);
    uint64_t moves;
  } cases[] = {
      {"a writing hold", [](SceneLock& l) { std::lock_guard g(l); }, 1},
      {"nested writing holds",
       [](SceneLock& l) {
         std::lock_guard outer(l);
         { std::lock_guard inner(l); }
       },
       1},
      {"a reading hold", [](SceneLock& l) { std::lock_guard g(l.for_reading); }, 0},
      {"a reading hold that changed something",
       [](SceneLock& l) {
         std::lock_guard g(l.for_reading);
         l.changed();
       },
       1},
      {"a writing hold inside a reading one",
       [](SceneLock& l) {
         std::lock_guard outer(l.for_reading);
         { std::lock_guard inner(l); }
       },
       1},
      {"a timed writing try",
       [](SceneLock& l) {
         std::unique_lock g(l, std::defer_lock);
         ASSERT_TRUE(g.try_lock_for(std::chrono::milliseconds(10)));
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t before = changes.now();
    c.hold(lock);
    EXPECT_EQ(changes.now() - before, c.moves);
  }
}

}  // namespace
}  // namespace ostrelws
