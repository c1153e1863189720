#include "recording/replay_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include "phone_commands.h"
#include "replay_log_lines.h"
#include "temp_cwd.h"

namespace ostrelws {
namespace {

using namespace phone;
using test::log_line;
using test::parse_lines;
using Clock = std::chrono::steady_clock;

// What a queue item says, in a form that compares in one line.
struct Seen {
  bool reset = false;
  int64_t first_x = -1;  // the first command's object id
  size_t count = 0;
  bool render = false;
  int64_t index = 0;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  if (s.reset) return os << "RESET";
  return os << "BATCH(from obj " << s.first_x << ", " << s.count << " cmds, render=" << s.render << ", idx=" << s.index
            << ")";
}

Seen reset() { return Seen{.reset = true}; }
Seen batch(int64_t first, int64_t last, bool render) {
  return Seen{.reset = false, .first_x = first, .count = static_cast<size_t>(last - first + 1), .render = render,
              .index = last};
}

std::vector<Seen> drain(RenderQueue& queue) {
  std::vector<Seen> out;
  while (auto item = queue.try_pop()) {
    if (std::holds_alternative<RenderReset>(*item)) {
      out.push_back(reset());
      continue;
    }
    const RenderBatch& b = std::get<RenderBatch>(*item);
    // Commands are SET_XY with the step index as object id.
    out.push_back(Seen{.reset = false, .first_x = b.commands.front()[1], .count = b.commands.size(),
                       .render = b.render, .index = b.index});
  }
  return out;
}

// Ten commands in packets of 4, 3 and 3; command i moves object i.
std::vector<std::string> ten_commands(double t0, double t1, double t2) {
  std::vector<std::string> lines;
  const double packet_ts[3] = {t0, t1, t2};
  const int packet_of[10] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
  for (int i = 0; i < 10; ++i) {
    lines.push_back(log_line(packet_ts[packet_of[i]] + 0.001 * i, set_xy(static_cast<uint16_t>(i), 1, 1),
                             packet_of[i] + 1));
  }
  return lines;
}

// Waits (bounded) until the player has put `n` items on the queue or ended.
std::vector<std::pair<Seen, double>> collect(RenderQueue& queue, size_t n, Clock::time_point since) {
  std::vector<std::pair<Seen, double>> got;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (got.size() < n && Clock::now() < deadline) {
    for (const Seen& s : drain(queue)) got.emplace_back(s, std::chrono::duration<double>(Clock::now() - since).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

TEST(ReplayManager, PlaysThreePacketsAsThreeBatchesAtTheirTimes) {
  RenderQueue queue;
  ReplayManager manager(queue);
  manager.install(parse_lines(ten_commands(1000.0, 1000.3, 1000.6)));
  EXPECT_EQ(drain(queue), std::vector<Seen>{reset()});
  EXPECT_EQ(manager.batch_count(), 3u);
  std::atomic<int> finished{0};
  manager.set_on_finished([&finished] { ++finished; });
  manager.start();

  const auto started = Clock::now();
  ASSERT_TRUE(manager.play());
  const auto got = collect(queue, 3, started);

  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, batch(0, 3, true));
  EXPECT_EQ(got[1].first, batch(4, 6, true));
  EXPECT_EQ(got[2].first, batch(7, 9, true));
  const double due[3] = {0.0, 0.3, 0.6};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GE(got[i].second, due[i] - 0.01) << "batch " << i << " came early";
    EXPECT_LT(got[i].second, due[i] + 2.0) << "batch " << i << " came very late";
  }
  const auto stop = Clock::now() + std::chrono::seconds(5);
  while (!manager.is_paused() && Clock::now() < stop) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(manager.is_paused()) << "the player pauses itself after the last step";
  EXPECT_EQ(manager.current_batch_index(), 9);
  EXPECT_EQ(finished.load(), 1) << "and says so once";
}

TEST(ReplayManager, DoubleSpeedPlaysInHalfTheLogTime) {
  RenderQueue queue;
  ReplayManager manager(queue);
  std::vector<std::string> lines;
  for (int i = 0; i <= 10; ++i) lines.push_back(log_line(50.0 + 1.0 * i, set_xy(static_cast<uint16_t>(i), 0, 0), i));
  manager.install(parse_lines(lines));  // 10 s of log
  drain(queue);
  manager.set_speed(2.0);
  manager.start();

  const auto started = Clock::now();
  manager.play();
  const auto got = collect(queue, 11, started);
  ASSERT_EQ(got.size(), 11u);
  // About 5 s; real time would be 10 s.
  const double took = got.back().second;
  EXPECT_GE(took, 4.95);
  EXPECT_LT(took, 7.5);
  EXPECT_GE(got[5].second, 2.45) << "the middle packet is paced too";
}

TEST(ReplayManager, PauseStopsReleasesAndPlayResumesAfterTheCurrentStep) {
  RenderQueue queue;
  ReplayManager manager(queue);
  manager.install(parse_lines(ten_commands(10.0, 40.0, 70.0)));  // long gaps
  drain(queue);
  manager.start();
  manager.play();
  const auto got = collect(queue, 1, Clock::now());
  ASSERT_EQ(got.size(), 1u);
  manager.pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(drain(queue).empty());
  EXPECT_EQ(manager.current_batch_index(), 3);

  // Resuming anchors at the next step, so the 30 s gap before it is not waited for again.
  manager.seek(5);
  drain(queue);
  manager.play();
  const auto rest = collect(queue, 1, Clock::now());
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].first, batch(6, 6, true));
}

struct SeekCase {
  const char* label;
  int64_t from;
  int64_t to;
  std::vector<Seen> queued;
  int64_t ends_at;
};

TEST(ReplayManager, SeekQueuesWhatLiesBetween) {
  const SeekCase cases[] = {
      {"forward into a packet", -1, 5, {batch(0, 3, false), batch(4, 5, true)}, 5},
      {"forward from mid packet", 4, 8, {batch(5, 6, false), batch(7, 8, true)}, 8},
      {"forward within a packet", 4, 5, {batch(5, 5, true)}, 5},
      {"backward replays from the start", 8, 2, {reset(), batch(0, 2, true)}, 2},
      {"backward across packets", 9, 6, {reset(), batch(0, 3, false), batch(4, 6, true)}, 6},
      {"to nothing applied", 5, -1, {reset()}, -1},
      {"below -1 clamps", 5, -7, {reset()}, -1},
      {"past the end clamps", -1, 100, {batch(0, 3, false), batch(4, 6, false), batch(7, 9, true)}, 9},
      {"to the current step", 5, 5, {}, 5},
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(c.label);
    RenderQueue queue;
    ReplayManager manager(queue);
    manager.install(parse_lines(ten_commands(1.0, 2.0, 3.0)));
    manager.seek(c.from);
    queue.push(RenderReset{});  // stale work: every seek drops it
    manager.seek(c.to);
    EXPECT_EQ(drain(queue), c.queued);
    EXPECT_EQ(manager.current_batch_index(), c.ends_at);
    EXPECT_TRUE(manager.is_paused());
  }
}

TEST(ReplayManager, StepMovesOneCommandEitherWay) {
  RenderQueue queue;
  ReplayManager manager(queue);
  manager.install(parse_lines(ten_commands(1.0, 2.0, 3.0)));
  manager.seek(3);
  drain(queue);
  manager.step(1);
  EXPECT_EQ(drain(queue), std::vector<Seen>{batch(4, 4, true)});
  manager.step(-1);
  EXPECT_EQ(drain(queue), (std::vector<Seen>{reset(), batch(0, 3, true)}));
  EXPECT_EQ(manager.current_batch_index(), 3);
}

TEST(ReplayManager, PlayFromTheStartAfterAPartialReplayResetsFirst) {
  RenderQueue queue;
  ReplayManager manager(queue);
  manager.install(parse_lines(ten_commands(1.0, 1.001, 1.002)));
  manager.seek(5);
  drain(queue);
  manager.seek(-1);
  manager.start();
  manager.play();
  const auto got = collect(queue, 4, Clock::now());
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].first, reset());
  EXPECT_EQ(got[1].first, batch(0, 3, true));
}

TEST(ReplayManager, SeekToACommandInsideAZlibContainerReplaysTheWholeContainer) {
  Deflater deflater;
  const Bytes inner = concat({set_xy(1, 0, 0), set_xy(2, 0, 0), set_xy(3, 0, 0)});
  const Bytes block = zlib_block(0, true, deflater.compress(inner));
  RenderQueue queue;
  ReplayManager manager(queue);
  manager.install(
      parse_lines({log_line(1, set_xy(0, 0, 0), 1), log_line(2, block, 2), log_line(3, set_xy(2, 0, 0), 3)}));
  drain(queue);

  // Rows: 0 plain, 1 container, 2..4 its commands, 5 plain.
  const int64_t target = manager.step_for_row(3);
  EXPECT_EQ(target, 1);
  EXPECT_EQ(manager.step_for_row(5), 2);
  EXPECT_EQ(manager.step_for_row(42), 42);
  EXPECT_EQ(manager.step_for_row(-5), -1);
  manager.seek(target);
  const auto items = drain(queue);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].count, 1u);
  EXPECT_EQ(items[1].index, 1);
  EXPECT_TRUE(items[1].render);
}

TEST(ReplayManager, CloseDropsTheLogAndTheQueue) {
  RenderQueue queue;
  ReplayManager manager(queue);
  manager.install(parse_lines(ten_commands(1.0, 2.0, 3.0)));
  manager.seek(4);
  manager.close();
  EXPECT_TRUE(drain(queue).empty());
  EXPECT_FALSE(manager.has_steps());
  EXPECT_EQ(manager.batch_count(), 0u);
  EXPECT_EQ(manager.current_batch_index(), -1);
  EXPECT_FALSE(manager.play());
  manager.seek(3);
  EXPECT_TRUE(drain(queue).empty());
}

TEST(ReplayManager, LoadReadsTheFileAndRewinds) {
  test::TempCwd cwd;
  {
    std::ofstream out("session.txt");
    for (const std::string& line : ten_commands(1.0, 2.0, 3.0)) out << line << "\n";
  }
  RenderQueue queue;
  ReplayManager manager(queue);
  manager.install(parse_lines({log_line(1, set_xy(0, 0, 0), 1)}));
  manager.seek(0);
  const auto display = manager.load("session.txt");
  EXPECT_EQ(display.size(), 10u);
  EXPECT_EQ(drain(queue), std::vector<Seen>{reset()});
  EXPECT_EQ(manager.current_batch_index(), -1);
  EXPECT_EQ(manager.batch_count(), 3u);
  EXPECT_THROW(manager.load("missing.txt"), std::runtime_error);
}

TEST(ReplayManager, SpeedThatIsNotPositiveIsRealTime) {
  RenderQueue queue;
  ReplayManager manager(queue);
  const double cases[][2] = {{2.5, 2.5}, {0.0, 1.0}, {-3.0, 1.0}, {std::nan(""), 1.0},
                             {std::numeric_limits<double>::infinity(), 1.0}, {0.25, 0.25}};
  for (const auto& [sent, stored] : cases) {
    manager.set_speed(sent);
    EXPECT_DOUBLE_EQ(manager.speed(), stored) << "sent " << sent;
  }
}

TEST(ReplayPacing, WaitScalesTheRemainingLogTimeBySpeed) {
  struct Case {
    double now, speed, packet_ts, wait;
  };
  const PlayAnchor anchor{.wall = 100.0, .log = 5000.0};
  const Case cases[] = {
      {100.0, 1.0, 5000.0, 0.0},  // the first packet is due at once
      {100.0, 1.0, 5002.0, 2.0},
      {100.0, 2.0, 5002.0, 1.0},
      {100.5, 2.0, 5002.0, 0.5},
      {101.0, 2.0, 5002.0, 0.0},
      {103.0, 1.0, 5002.0, 0.0},  // late packets never wait
      {100.0, 0.5, 5001.0, 2.0},
      {100.0, 1.0, 4999.0, 0.0},  // recorded before the anchor (resume mid packet)
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(release_wait(anchor, c.now, c.speed, c.packet_ts), c.wait, 1e-9)
        << "now=" << c.now << " speed=" << c.speed << " ts=" << c.packet_ts;
  }
}

}  // namespace
}  // namespace ostrelws
