/*
 * Checks how a wait request is read or refused and how a wait then runs to its verdict.
 * WaitProgress starts from a request, a start time and the scene's change count; look() takes the
 * present time, count and whether the condition holds, and sleep() tells how long the next look
 * can wait. The tests pass in every time themselves, so no test really waits and edges can be
 * checked to the millisecond.
 */
#include "scene_query/wait_condition.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace ostrelws::scene_query {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using Verdict = WaitProgress::Verdict;

const WaitProgress::Clock::time_point T0{std::chrono::seconds(1000)};

// A refused body fails the expectation and gives a default request, so the test carries on instead
// of throwing.
WaitRequest request(const json& body) {
  const auto read = read_wait_request(body);
  EXPECT_TRUE(std::holds_alternative<WaitRequest>(read)) << body.dump();
  return std::holds_alternative<WaitRequest>(read) ? std::get<WaitRequest>(read) : WaitRequest{};
}

TEST(WaitRequest, ReadsTheConditionItsFiltersAndItsTimes) {
  const WaitRequest appears = request({{"until", "appears"}, {"text", "Hi"}, {"visible", true}});
  EXPECT_EQ(appears.until, WaitFor::appears);
  EXPECT_EQ(appears.filter.text, "Hi");
  EXPECT_EQ(appears.filter.visible, true);
  EXPECT_EQ(appears.timeout, DEFAULT_WAIT_TIMEOUT);

  // 1.2345 s is 1234.5 ms, which becomes 1235.
  const WaitRequest settled = request({{"until", "settled"}, {"quiet_ms", 250}, {"timeout_s", 1.2345}});
  EXPECT_EQ(settled.until, WaitFor::settled);
  EXPECT_EQ(settled.quiet, milliseconds(250));
  EXPECT_EQ(settled.timeout, milliseconds(1235)) << "rounded up, never cut short";
  EXPECT_EQ(request({{"until", "phone"}}).until, WaitFor::phone);
  EXPECT_EQ(request({{"until", "disappears"}, {"timeout_s", 600}}).timeout, MAX_WAIT_TIMEOUT);
}

// A refusal is a string in place of a request. A timeout above the limit is refused, not cut down
// to it, and an unknown type in the filters refuses the whole wait.
TEST(WaitRequest, RefusesWhatItCannotWaitFor) {
  const json refused[] = {
      json::object(),
      {{"until", "soon"}},
      {{"until", 1}},
      {{"until", "appears"}, {"type", "SQUARE"}},
      {{"until", "appears"}, {"timeout_s", 0}},
      {{"until", "appears"}, {"timeout_s", -1}},
      {{"until", "appears"}, {"timeout_s", "2"}},
      {{"until", "appears"}, {"timeout_s", 600.5}},
      {{"until", "settled"}, {"quiet_ms", 0}},
      {{"until", "settled"}, {"quiet_ms", 1.5}},
      {{"until", "settled"}, {"quiet_ms", 60001}},
  };
  for (const json& body : refused) EXPECT_TRUE(std::holds_alternative<std::string>(read_wait_request(body))) << body.dump();
}

TEST(WaitCondition, ObjectsMeetAnAppearanceOrADisappearance) {
  const std::vector<FoundObject> none;
  // A default object is enough, as only whether the list is empty decides here.
  const std::vector<FoundObject> one{FoundObject{}};
  EXPECT_TRUE(objects_meet(WaitFor::appears, one));
  EXPECT_FALSE(objects_meet(WaitFor::appears, none));
  EXPECT_TRUE(objects_meet(WaitFor::disappears, none));
  EXPECT_FALSE(objects_meet(WaitFor::disappears, one));
}

// Looks on a given clock: met as soon as a look finds the condition, timed out at the
// deadline, and a condition found at the deadline still counts.
TEST(WaitProgress, MetAtTheFirstLookThatHoldsElseTimedOutAtTheDeadline) {
  const WaitRequest asked = request({{"until", "appears"}, {"timeout_s", 2}});
  WaitProgress progress(asked, T0, 5);
  EXPECT_EQ(progress.look(T0, 5, false), Verdict::waiting);
  // For an appearance the sleep is the time left to the deadline: 2000 ms at the start, 1300 ms
  // after 700.
  EXPECT_EQ(progress.sleep(T0), milliseconds(2000));
  // A changed count alone does not meet an appearance; the last argument must be true.
  EXPECT_EQ(progress.look(T0 + milliseconds(700), 6, false), Verdict::waiting);
  EXPECT_EQ(progress.sleep(T0 + milliseconds(700)), milliseconds(1300));
  EXPECT_EQ(progress.look(T0 + milliseconds(900), 7, true), Verdict::met);
  EXPECT_EQ(progress.waited(T0 + milliseconds(900)), milliseconds(900));

  WaitProgress late(asked, T0, 5);
  // The condition has to be tested before the deadline, or this look would time out.
  EXPECT_EQ(late.look(T0 + milliseconds(2000), 5, true), Verdict::met);
  WaitProgress unmet(asked, T0, 5);
  EXPECT_EQ(unmet.look(T0 + milliseconds(1999), 5, false), Verdict::waiting);
  // Past the deadline the sleep is 0, not minus 500 ms.
  EXPECT_EQ(unmet.sleep(T0 + milliseconds(2500)), milliseconds(0));
  EXPECT_EQ(unmet.look(T0 + milliseconds(2000), 5, false), Verdict::timed_out);
}

// Settled: the scene's change count stood still for the quiet time; each move starts it over.
TEST(WaitProgress, SettledWhenTheCountStoodStillForTheQuietTime) {
  WaitProgress progress(request({{"until", "settled"}, {"quiet_ms", 500}, {"timeout_s", 3}}), T0, 5);
  EXPECT_EQ(progress.look(T0, 5, false), Verdict::waiting);
  // The sleep is the shorter of the quiet time still to run and the time to the deadline, here 500
  // against 3000 ms.
  EXPECT_EQ(progress.sleep(T0), milliseconds(500));
  // The new count restarts the quiet time at 300 ms, so it ends at 800: one millisecond earlier
  // still waits. The condition flag stays false throughout and plays no part in settling.
  EXPECT_EQ(progress.look(T0 + milliseconds(300), 6, false), Verdict::waiting);
  EXPECT_EQ(progress.quiet_for(T0 + milliseconds(300)), milliseconds(0));
  EXPECT_EQ(progress.sleep(T0 + milliseconds(300)), milliseconds(500));
  EXPECT_EQ(progress.look(T0 + milliseconds(799), 6, false), Verdict::waiting);
  EXPECT_EQ(progress.look(T0 + milliseconds(800), 6, false), Verdict::met);

  WaitProgress busy(request({{"until", "settled"}, {"quiet_ms", 500}, {"timeout_s", 1}}), T0, 0);
  // A new count every 240 ms never leaves 500 ms of quiet. The last change is seen at 960, so at
  // 1000 only 40 ms have been quiet and the deadline decides.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(busy.look(T0 + milliseconds(240 * i), static_cast<uint64_t>(i), false), Verdict::waiting);
  EXPECT_EQ(busy.sleep(T0 + milliseconds(960)), milliseconds(40)) << "the deadline comes before the quiet time";
  EXPECT_EQ(busy.look(T0 + milliseconds(1000), 4, false), Verdict::timed_out);
}

}  // namespace
}  // namespace ostrelws::scene_query
