// The view key moves with everything a page shows and only with that: a page is sent a
// document when, and only when, the key it was last sent differs.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include "viewer/view_key.h"

namespace ostrelws {
namespace {

constexpr double NOW = 1.0e9;

TEST(ViewKey, MovesWithWhatThePageShowsAndNotWithTheFrameCounter) {
  const struct {
    const char* what;
    std::function<void(AppState&)> change;
    bool moves;
  } cases[] = {
      {"nothing", [](AppState&) {}, false},
      {"an animation frame with no animator", [](AppState& app) { app.scene.frame_count += 1; }, false},
      {"a writing hold of the scene", [](AppState& app) { std::lock_guard lock(app.scene.lock); }, true},
      {"a reading hold of the scene", [](AppState& app) { std::lock_guard lock(app.scene.lock.for_reading); }, false},
      {"the microphone level (a status value)", [](AppState& app) { app.scene.device.mic_level = 0.5; }, true},
      {"the battery level", [](AppState& app) { app.scene.device.battery_level = 42; }, true},
      {"the replay's position", [](AppState& app) { app.replay.playback_index = 7; }, true},
      {"a camera picture behind the HUD", [](AppState& app) { app.viewer.camera_bg_seq += 1; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppState app;
    const ViewKey before = read_view_key(app, ViewKey{}, NOW);
    c.change(app);
    EXPECT_EQ(read_view_key(app, before, NOW) != before, c.moves);
  }
}

TEST(ViewKey, AHeldColourMovesItWhenTheHoldEnds) {
  AppState app;
  app.scene.colour_held_until = NOW + 0.2;
  const ViewKey holding = read_view_key(app, ViewKey{}, NOW);
  EXPECT_EQ(read_view_key(app, holding, NOW + 0.1), holding);
  EXPECT_NE(read_view_key(app, holding, NOW + 0.3), holding);
}

// While the interpreter holds the scene, the key keeps the status it last read.
TEST(ViewKey, ABusySceneKeepsTheLastStatus) {
  AppState app;
  const ViewKey before = read_view_key(app, ViewKey{}, NOW);
  std::unique_lock held(app.scene.lock.for_reading);
  std::thread([&] {
    app.scene.device.mic_level = 0.9;
    EXPECT_EQ(read_view_key(app, before, NOW).status, before.status);
  }).join();
}

}  // namespace
}  // namespace ostrelws
