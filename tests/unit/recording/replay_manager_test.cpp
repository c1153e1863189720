/*
 * Drives a replay manager through loading, seeking, stepping and timed play, and checks what it
 * puts on a render queue. Logs are built as text lines, parsed and installed; a test then calls a
 * control method and empties the queue through `drain`, which keeps batches and resets, or
 * `timelines`, which keeps the rest. Both take everything off the queue, so what one skips is lost
 * to the other. Timed tests run the player on a stepped clock in a fixed order: move the clock,
 * wait until the player is idle, then read the queue. The tests of seeking and stepping do not
 * call `start`, so nothing is released by time there.
 */
#include "recording/replay_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "phone_commands.h"
#include "replay_log_lines.h"
#include "stepped_replay_clock.h"
#include "temp_cwd.h"

namespace ostrelws {
namespace {

using namespace phone;
using test::log_line;
using test::parse_lines;

// What a queue item says, in a form that compares in one line.
struct Seen {
  bool reset = false;
  int64_t first_x = -1;  // the first command's object id
  size_t count = 0;
  bool render = false;
  int64_t index = 0;
  // Compares all five fields, so an expected reset must leave the other four at their defaults, as
  // `reset()` does.
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as `Seen`.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  if (s.reset) return os << "RESET";
  return os << "BATCH(from obj " << s.first_x << ", " << s.count << " cmds, render=" << s.render << ", idx=" << s.index
            << ")";
}

Seen reset() { return Seen{.reset = true}; }
// Takes the first and last step, both inclusive: batch(4, 6, true) expects 3 commands, the first
// for object 4, and index 6. This only fits logs where each step is one command that moves the
// object of the same number.
Seen batch(int64_t first, int64_t last, bool render) {
  return Seen{.reset = false, .first_x = first, .count = static_cast<size_t>(last - first + 1), .render = render,
              .index = last};
}

// The batches and resets queued; the timelines are looked at by `timelines` below.
std::vector<Seen> drain(RenderQueue& queue) {
  std::vector<Seen> out;
  while (auto item = queue.try_pop()) {
    // Timelines are skipped here, so an empty result means no batch and no reset, not an empty
    // queue.
    if (std::holds_alternative<ReplayTimeline>(*item)) continue;
    if (std::holds_alternative<RenderReset>(*item)) {
      out.push_back(reset());
      continue;
    }
    // The read of `front()` below needs a batch with at least one command. For a batch that does
    // not start with SET_XY, `first_x` is just that command's second word and should not be
    // compared.
    const RenderBatch& b = std::get<RenderBatch>(*item);
    // Commands are SET_XY with the step index as object id.
    out.push_back(Seen{.reset = false, .first_x = b.commands.front()[1], .count = b.commands.size(),
                       .render = b.render, .index = b.index});
  }
  return out;
}

// The timelines queued, in order; the batches and resets are dropped.
std::vector<ReplayTimeline> timelines(RenderQueue& queue) {
  std::vector<ReplayTimeline> out;
  while (auto item = queue.try_pop()) {
    if (const auto* timeline = std::get_if<ReplayTimeline>(&*item)) out.push_back(*timeline);
  }
  return out;
}

// Ten commands in packets of 4, 3 and 3; command i moves object i.
std::vector<std::string> ten_commands(double t0, double t1, double t2) {
  std::vector<std::string> lines;
  const double packet_ts[3] = {t0, t1, t2};
  const int packet_of[10] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
  // The millisecond offset runs on over the whole log and does not restart per packet, so the
  // second packet begins at t1 + 0.004 and the third at t2 + 0.007. Commands of one packet
  // therefore differ in time and share only the packet number passed last.
  for (int i = 0; i < 10; ++i) {
    lines.push_back(log_line(packet_ts[packet_of[i]] + 0.001 * i, set_xy(static_cast<uint16_t>(i), 1, 1),
                             packet_of[i] + 1));
  }
  return lines;
}

// 10 s of log: command i, which moves object i, in packet i at 50 + i s.
std::vector<std::string> one_a_second() {
  std::vector<std::string> lines;
  // The bound is inclusive: eleven commands, at 50 s to 60 s, span the ten seconds.
  for (int i = 0; i <= 10; ++i) lines.push_back(log_line(50.0 + 1.0 * i, set_xy(static_cast<uint16_t>(i), 0, 0), i));
  return lines;
}

constexpr double PLAY_START_S = 500.0;  // where the stepped clock starts; play begins there

// A player on a clock that moves only when the test moves it.
class SteppedPlayer : public ::testing::Test {
 protected:
  test::SteppedReplayClock clock{PLAY_START_S};
  RenderQueue queue;
  // Declared last because it is built from the queue and the clock; it is also destroyed first,
  // while both still exist.
  ReplayManager manager{queue, clock};
};

// Moves the clock to `since_play` seconds after play began and returns what the player has
// queued once it is idle again.
std::vector<Seen> queued_by(test::SteppedReplayClock& clock, RenderQueue& queue, double since_play) {
  clock.advance_to(PLAY_START_S + since_play);
  // Reading the queue before the player has settled would race with its releases. EXPECT is used
  // since ASSERT cannot return from a function that has a result.
  EXPECT_TRUE(clock.wait_until_idle()) << "the player did not settle at " << since_play << " s";
  return drain(queue);
}

TEST(ReplayManager, PlaysThreePacketsAsThreeBatchesAtTheirTimes) {
  test::SteppedReplayClock clock(PLAY_START_S);
  RenderQueue queue;
  ReplayManager manager(queue, clock);
  manager.install(parse_lines(ten_commands(1000.0, 1000.3, 1000.6)));
  // Installing a log queues a reset at once, before the player is started.
  EXPECT_EQ(drain(queue), std::vector<Seen>{reset()});
  EXPECT_EQ(manager.batch_count(), 3u);
  std::atomic<int> finished{0};
  manager.set_on_finished([&finished] { ++finished; });
  manager.start();

  ASSERT_TRUE(manager.play());
  ASSERT_TRUE(clock.wait_until_idle());
  EXPECT_EQ(drain(queue), std::vector<Seen>{batch(0, 3, true)}) << "the first packet is due at once";
  // The later packets start at steps 4 and 7, recorded 0.304 s and 0.607 s after step 0.
  const struct {
    double due;
    Seen batch;
  } later[] = {{0.304, batch(4, 6, true)}, {0.607, batch(7, 9, true)}};
  for (const auto& packet : later) {
    SCOPED_TRACE(packet.due);
    // Checking 10 ms before the due time and again exactly on it pins the release from both sides:
    // nothing at 0.294 s, steps 4 to 6 at 0.304 s.
    EXPECT_TRUE(queued_by(clock, queue, packet.due - 0.01).empty()) << "came early";
    EXPECT_FALSE(manager.is_paused());
    EXPECT_EQ(queued_by(clock, queue, packet.due), std::vector<Seen>{packet.batch}) << "not released when due";
  }
  EXPECT_TRUE(manager.is_paused()) << "the player pauses itself after the last step";
  EXPECT_EQ(manager.current_batch_index(), 9);
  // Moving far past the end gives a second release or a second finish notice the chance to show up
  // before the counter is read.
  EXPECT_TRUE(queued_by(clock, queue, 5.0).empty());
  EXPECT_EQ(finished.load(), 1) << "and says so once";
}

TEST(ReplayManager, DoubleSpeedPlaysInHalfTheLogTime) {
  test::SteppedReplayClock clock(PLAY_START_S);
  RenderQueue queue;
  ReplayManager manager(queue, clock);
  manager.install(parse_lines(one_a_second()));
  // Throws away the reset from the install, so that the next drain holds only what playing
  // released.
  drain(queue);
  manager.set_speed(2.0);
  manager.start();

  manager.play();
  ASSERT_TRUE(clock.wait_until_idle());
  EXPECT_EQ(drain(queue), std::vector<Seen>{batch(0, 0, true)});
  // Packet i is i s into the log, so due i / 2 s after play began.
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    // Packet 3 is 3 s into the log and due at 1.5 s; the last one, 10 s in, is due at 5 s.
    const double due = 0.5 * i;
    EXPECT_TRUE(queued_by(clock, queue, due - 0.01).empty()) << "came early";
    EXPECT_EQ(queued_by(clock, queue, due), std::vector<Seen>{batch(i, i, true)}) << "not released when due";
  }
}

TEST(ReplayManager, PauseStopsReleasesAndPlayResumesAfterTheCurrentStep) {
  test::SteppedReplayClock clock(PLAY_START_S);
  RenderQueue queue;
  ReplayManager manager(queue, clock);
  manager.install(parse_lines(ten_commands(10.0, 40.0, 70.0)));  // long gaps
  drain(queue);
  manager.start();
  manager.play();
  ASSERT_TRUE(clock.wait_until_idle());
  EXPECT_EQ(drain(queue), std::vector<Seen>{batch(0, 3, true)});
  manager.pause();
  // At normal speed the two packets would come 30.004 s and 60.007 s after play began. A player
  // that only delayed its releases during a pause would queue them here.
  EXPECT_TRUE(queued_by(clock, queue, 90.0).empty()) << "both later packets are overdue by then";
  EXPECT_EQ(manager.current_batch_index(), 3);

  // Resuming anchors at the next step, so the 30 s gap before it is not waited for again.
  manager.seek(5);
  drain(queue);
  // The seek has applied steps 4 and 5, so play goes on with step 6, the rest of the second
  // packet. It comes out without the clock moving, while step 7, about 30 s further on in the log,
  // stays back.
  manager.play();
  ASSERT_TRUE(clock.wait_until_idle());
  EXPECT_EQ(drain(queue), std::vector<Seen>{batch(6, 6, true)});
}

TEST_F(SteppedPlayer, SpeedChangeWhilePlayingGoesOnFromWhereTheLogStands) {
  manager.install(parse_lines(one_a_second()));
  drain(queue);
  manager.start();
  manager.play();
  // One jump of the clock makes three packets due, and they still come as three batches instead of
  // being merged.
  EXPECT_EQ(queued_by(clock, queue, 2.0), (std::vector<Seen>{batch(0, 0, true), batch(1, 1, true), batch(2, 2, true)}));

  // Two log seconds in; at double speed packet 3 is half a second away, packet 4 a second.
  manager.set_speed(2.0);
  // If the new speed were counted from the start of play, 2 s of clock time would become 4 s of
  // log time, and packets 3 and 4 would be released immediately.
  EXPECT_TRUE(queued_by(clock, queue, 2.49).empty()) << "the speed change made the log jump ahead";
  EXPECT_EQ(queued_by(clock, queue, 2.5), std::vector<Seen>{batch(3, 3, true)});
  EXPECT_TRUE(queued_by(clock, queue, 2.99).empty());
  EXPECT_EQ(queued_by(clock, queue, 3.0), std::vector<Seen>{batch(4, 4, true)});
}

// The player is not started here, so the timelines seen come from the control calls themselves and
// not from the log running out.
TEST_F(SteppedPlayer, QueuesTheTimelineAtEveryChangeOfPlayPositionOrSpeed) {
  manager.install(parse_lines(ten_commands(1000.0, 1000.3, 1000.6)));
  const ReplayTimeline stopped{.playing = false, .anchor = {}, .speed = 1.0};
  EXPECT_EQ(timelines(queue), std::vector<ReplayTimeline>{stopped});

  // A speed change while stopped is announced too, with an empty anchor; only play fills the
  // anchor in.
  manager.set_speed(2.0);
  manager.play();
  const ReplayTimeline playing{.playing = true, .anchor = {.wall = PLAY_START_S, .log = 1000.0}, .speed = 2.0};
  EXPECT_EQ(timelines(queue), (std::vector<ReplayTimeline>{{false, {}, 2.0}, playing}));

  clock.advance_to(PLAY_START_S + 0.1);  // 0.2 s into the log
  manager.set_speed(0.5);
  const std::vector<ReplayTimeline> changed = timelines(queue);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_TRUE(changed[0].playing);
  // The anchor moves to the moment of the change: 0.1 s of clock time at double speed puts the log
  // at 1000.0 + 0.2. Later times are then counted from this pair at the new speed.
  EXPECT_DOUBLE_EQ(changed[0].anchor.wall, PLAY_START_S + 0.1);
  EXPECT_DOUBLE_EQ(changed[0].anchor.log, 1000.2);
  EXPECT_EQ(changed[0].speed, 0.5);

  struct Stop {
    const char* label;
    std::function<void()> act;
  };
  const Stop stops[] = {
      {"pause", [&] { manager.pause(); }},
      {"seek", [&] { manager.seek(4); }},
      {"step", [&] { manager.step(1); }},
      {"close", [&] { manager.close(); }},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.label);
    // Each round installs the log afresh, since the round before has moved or, with close, dropped
    // it.
    manager.install(parse_lines(ten_commands(1000.0, 1000.3, 1000.6)));
    manager.play();
    // Discards the timelines of the install and of play; otherwise `after` could be non-empty
    // without the stopping call having queued one.
    timelines(queue);
    stop.act();
    const std::vector<ReplayTimeline> after = timelines(queue);
    ASSERT_FALSE(after.empty());
    // Only the last timeline counts, as it is the one that stays in force.
    EXPECT_FALSE(after.back().playing);
  }

  // Play after a seek anchors at the step after the target.
  manager.install(parse_lines(ten_commands(1000.0, 1000.3, 1000.6)));
  // Step 6 is recorded at 1000.3 + 0.006, which gives the anchor below.
  manager.seek(5);
  manager.play();
  EXPECT_DOUBLE_EQ(timelines(queue).back().anchor.log, 1000.306);
}

TEST_F(SteppedPlayer, TheTimelineStopsWhenTheLogHasPlayedToItsEnd) {
  manager.install(parse_lines(ten_commands(1000.0, 1000.3, 1000.6)));
  manager.start();
  manager.play();
  clock.advance_to(PLAY_START_S + 1.0);
  ASSERT_TRUE(clock.wait_until_idle());
  ASSERT_TRUE(manager.is_paused());
  const std::vector<ReplayTimeline> seen = timelines(queue);
  // One timeline each from the install, from play and from reaching the end: releasing a packet
  // does not queue one of its own.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[1].playing);
  EXPECT_FALSE(seen[2].playing);
}

struct SeekCase {
  const char* label;
  int64_t from;
  int64_t to;
  std::vector<Seen> queued;
  // The step that must be current after the second seek, with clamping applied.
  int64_t ends_at;
};

// A forward seek queues the steps after the current one, split at packet borders, and only the
// last batch asks for a picture. From 4 to 8 that gives 5 to 6, which ends the second packet, then
// 7 to 8 with rendering. A backward seek cannot undo commands, so it resets and replays from step
// 0.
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
    // The install and the first seek have left items on the queue as well. A seek to the current
    // step expects an empty result, so it too must have cleared them.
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
  // Going back one step is a backward seek in effect: a reset and then steps 0 to 3 again, not a
  // single undo.
  manager.step(-1);
  EXPECT_EQ(drain(queue), (std::vector<Seen>{reset(), batch(0, 3, true)}));
  EXPECT_EQ(manager.current_batch_index(), 3);
}

TEST(ReplayManager, PlayFromTheStartAfterAPartialReplayResetsFirst) {
  test::SteppedReplayClock clock(PLAY_START_S);
  RenderQueue queue;
  ReplayManager manager(queue, clock);
  // The whole log spans 9 ms, so one second of clock time releases it completely.
  manager.install(parse_lines(ten_commands(1.0, 1.001, 1.002)));
  manager.seek(5);
  drain(queue);
  manager.seek(-1);
  manager.start();
  manager.play();
  // Exactly one reset may come ahead of the first batch; without it the log would be drawn over
  // what the first six steps left behind.
  EXPECT_EQ(queued_by(clock, queue, 1.0),
            (std::vector<Seen>{reset(), batch(0, 3, true), batch(4, 6, true), batch(7, 9, true)}));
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
  // A row past the end comes back unchanged, and `seek` does the clamping; a negative row becomes
  // -1, meaning nothing applied.
  EXPECT_EQ(manager.step_for_row(42), 42);
  EXPECT_EQ(manager.step_for_row(-5), -1);
  manager.seek(target);
  const auto items = drain(queue);
  ASSERT_EQ(items.size(), 2u);
  // The container is queued as one command, not as its three inner ones. The item before it is the
  // batch of the first packet.
  EXPECT_EQ(items[1].count, 1u);
  EXPECT_EQ(items[1].index, 1);
  EXPECT_TRUE(items[1].render);
}

TEST(ReplayManager, CloseDropsTheLogAndTheQueue) {
  RenderQueue queue;
  ReplayManager manager(queue);
  manager.install(parse_lines(ten_commands(1.0, 2.0, 3.0)));
  // Leaves batches on the queue and a position other than -1, so that close has something to
  // clear.
  manager.seek(4);
  manager.close();
  EXPECT_TRUE(drain(queue).empty());
  EXPECT_FALSE(manager.has_steps());
  EXPECT_EQ(manager.batch_count(), 0u);
  EXPECT_EQ(manager.current_batch_index(), -1);
  EXPECT_FALSE(manager.play());
  // With no steps left, a seek does nothing at all, not even a reset.
  manager.seek(3);
  EXPECT_TRUE(drain(queue).empty());
}

TEST(ReplayManager, LoadReadsTheFileAndRewinds) {
  test::TempCwd cwd;
  {
    // The stream lives in its own block, so the file is flushed and closed before it is loaded.
    std::ofstream out("session.txt");
    for (const std::string& line : ten_commands(1.0, 2.0, 3.0)) out << line << "\n";
  }
  RenderQueue queue;
  ReplayManager manager(queue);
  manager.install(parse_lines({log_line(1, set_xy(0, 0, 0), 1)}));
  // Moves the older log off -1 and queues a batch; after the load only the new reset may remain.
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
  // NaN fails every ordered comparison, so a plain test for zero or less would let it through;
  // infinity is positive and needs its own check too.
  const double cases[][2] = {{2.5, 2.5}, {0.0, 1.0}, {-3.0, 1.0}, {std::nan(""), 1.0},
                             {std::numeric_limits<double>::infinity(), 1.0}, {0.25, 0.25}};
  for (const auto& [sent, stored] : cases) {
    manager.set_speed(sent);
    EXPECT_DOUBLE_EQ(manager.speed(), stored) << "sent " << sent;
  }
}

// The wait is the log time left divided by speed, less the clock time already spent, and not below
// zero. At 100.5 with double speed, packet 5002 is 2 / 2 = 1 s from the anchor, of which 0.5 s has
// passed, so 0.5 s remains.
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
