// The scene's animation clock during a replay: the log's time at the replay's speed.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "phone_commands.h"
#include "replay_log_lines.h"
#include "stepped_replay_clock.h"
#include "viewer/render_pump.h"
#include "viewer/scene_clock.h"

namespace ostrelws {
namespace {

using namespace phone;

constexpr double PLAY_AT = 500.0;   // the replay clock's seconds when the test starts
constexpr double WALL_NOW = 2e9;    // the wall clock, which stands still in these tests
constexpr uint16_t OBJ = 1;

// An object whose X animator moves it one pixel per animation frame, then quiet steps
// at 110, 120 and 200 s of log time.
ReplayLog animated_log() {
  return test::parse_lines({
      test::log_line(100.0, add_object(OBJ_TYPE_RECT, OBJ, DRAW_OBJ_ID_ALL), 1),
      test::log_line(100.0, set_animator(OBJ, 1, 1, ANIM_FLAG_FULL, 0, 1.0, 1e6), 1),
      test::log_line(110.0, set_color(OBJ, 0xFF00FF00), 2),
      test::log_line(120.0, set_color(OBJ, 0xFF0000FF), 3),
      test::log_line(200.0, set_color(OBJ, 0xFFFF0000), 4),
  });
}

// A replay whose player thread never runs: the test seeks to put content in the scene and
// moves the replay clock itself, as a page's frames move the scene's clock.
struct Replayed {
  test::SteppedReplayClock clock{PLAY_AT};
  RenderQueue queue;
  ReplayManager manager{queue, clock};
  AppState app;

  explicit Replayed(double speed) {
    manager.install(animated_log());
    manager.set_speed(speed);
    manager.seek(1);  // the object and its animator
    pump();
  }

  void pump() {
    while (auto item = queue.try_pop()) apply_render_item(app, *item, system_clock());
  }

  // Moves the replay clock to `t` and runs the scene's clock there.
  void frame_at(double t) {
    clock.advance_to(t);
    pump();
    std::lock_guard lock(app.scene.lock);
    app.scene.advance_to_time(clock_target(app.scene, t, WALL_NOW));
  }

  double target_at(double t) {
    std::lock_guard lock(app.scene.lock);
    return clock_target(app.scene, t, WALL_NOW);
  }

  double x() { return app.scene.tree.objects.at(OBJ).x; }
};

TEST(ReplayClock, AnimatorsRunOnTheLogsTimeAtTheReplaysSpeed) {
  const struct {
    double speed;
    double moved;  // pixels in one second: log seconds / 15 ms frames
  } cases[] = {{1.0, 66}, {2.0, 133}, {0.5, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    Replayed replay(c.speed);
    replay.manager.play();
    replay.frame_at(PLAY_AT);
    EXPECT_DOUBLE_EQ(replay.target_at(PLAY_AT + 0.5), 110.0 + 0.5 * c.speed) << "play goes on at the step after the seek";
    const double before = replay.x();
    replay.frame_at(PLAY_AT + 1.0);
    EXPECT_EQ(replay.x() - before, c.moved);
  }
}

TEST(ReplayClock, PauseAndSeekReanchorWithoutRunningTheFramesBetween) {
  Replayed replay(2.0);
  replay.manager.play();
  replay.frame_at(PLAY_AT);
  replay.frame_at(PLAY_AT + 1.0);
  ASSERT_EQ(replay.x(), 133);

  // Paused, the clock is the wall clock again; the jump to it runs no catch-up frames.
  replay.manager.pause();
  replay.frame_at(PLAY_AT + 2.0);
  EXPECT_EQ(replay.target_at(PLAY_AT + 2.0), WALL_NOW);
  replay.frame_at(PLAY_AT + 9.0);
  EXPECT_EQ(replay.x(), 133);

  // Played again after a seek, the log goes on from the step after the target.
  replay.manager.seek(2);
  replay.manager.play();
  replay.frame_at(PLAY_AT + 9.0);
  EXPECT_DOUBLE_EQ(replay.target_at(PLAY_AT + 9.5), 121.0);
  EXPECT_EQ(replay.x(), 133) << "the move onto the log's time ran frames";
  replay.frame_at(PLAY_AT + 10.0);
  EXPECT_EQ(replay.x(), 133 + 133);

  // A speed change goes on from where the log stands.
  replay.manager.set_speed(1.0);
  replay.frame_at(PLAY_AT + 11.0);
  EXPECT_DOUBLE_EQ(replay.target_at(PLAY_AT + 11.0), 123.0);
  EXPECT_NEAR(replay.x(), 133 + 133 + 66, 1);
}

}  // namespace
}  // namespace ostrelws
