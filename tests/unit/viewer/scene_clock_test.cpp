// The scene's clock task: it runs frames while something animates, sleeps otherwise, and
// wakes on the scene's next change without running the frames it slept through.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "base/wait_for_change.h"
#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "viewer/scene_clock.h"

namespace ostrelws {
namespace {

namespace asio = boost::asio;
using namespace phone;

// Wall and monotonic time apart: the scene clock must read the right one.
class TwoClocks final : public Clock {
 public:
  double wall_s() const override { return wall; }
  double monotonic_s() const override { return monotonic; }
  double wall = 1.0e9;
  double monotonic = 100.0;
};

TEST(WaitForChange, SleepsUntilTheCountMovesOnAnotherThread) {
  asio::io_context loop;
  ChangeCount count;
  bool woke = false;
  asio::co_spawn(
      loop,
      [&]() -> asio::awaitable<void> {
        co_await wait_for_change(count, count.now());
        woke = true;
      },
      asio::detached);
  loop.poll();
  EXPECT_FALSE(woke);
  std::thread([&] { count.move(); }).join();
  loop.run_for(std::chrono::seconds(5));
  EXPECT_TRUE(woke);
}

TEST(SceneClock, SleepsWhileNothingAnimatesAndWakesOnTheNextChange) {
  AppState app;
  TwoClocks clock;
  asio::io_context loop;
  asio::co_spawn(loop, run_scene_clock(app, clock), asio::detached);
  loop.poll();
  const int64_t frames = app.scene.frame_count;

  // Asleep: time passes and no handler runs, where a frame timer would have run three.
  clock.wall += 10.0;
  EXPECT_EQ(loop.run_for(std::chrono::milliseconds(50)), 0u);
  EXPECT_EQ(app.scene.frame_count, frames);

  // An animator moving X one pixel a frame arrives: the clock wakes, counts the ten
  // seconds of frames it slept through without running them, and animates from now on.
  StreamParser parser(app.scene);
  Bytes commands = add_object(OBJ_TYPE_RECT, 1, DRAW_OBJ_ID_ALL);
  const Bytes animator = set_animator(1, 1, 1, ANIM_FLAG_FULL, 0, 1.0, 1e6);
  commands.insert(commands.end(), animator.begin(), animator.end());
  parser.feed(commands);
  loop.run_for(std::chrono::milliseconds(5));
  EXPECT_GE(app.scene.frame_count - frames, 666);
  EXPECT_EQ(app.scene.tree.objects.at(1).x, 0.0) << "the frames slept through ran";

  clock.wall += 0.15;
  loop.run_for(std::chrono::milliseconds(40));
  EXPECT_EQ(app.scene.tree.objects.at(1).x, 10.0);
}

}  // namespace
}  // namespace ostrelws
