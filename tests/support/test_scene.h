#pragma once
// A scene with a debug log of its own that writes nowhere; a test that reads the log
// subscribes to `scene.log`.
#include "base/debug_log.h"
#include "scene/cache_persistence.h"
#include "scene/scene.h"

namespace ostrelws::test {

struct QuietLog {
  DebugLog quiet_log{nullptr};
};

// The log is a base so that it is built before the scene that holds on to it.
class TestScene : private QuietLog, public Scene {
 public:
  TestScene() : Scene(quiet_log, CACHE_DIR) {}
};

}  // namespace ostrelws::test
