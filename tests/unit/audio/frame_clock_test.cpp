// Real-time pace where files stand in for devices: captures come every 10 ms and catch up
// a short delay, playing frames queue behind each other.
#include <gtest/gtest.h>

#include "audio/frame_clock.h"

namespace ostrelws {
namespace {

using namespace std::chrono_literals;

TEST(FrameClock, CaptureTimes) {
  const AudioClock::time_point t0{};
  struct Case {
    AudioClock::duration previous;
    AudioClock::duration now;
    AudioClock::duration next;
  };
  const Case cases[] = {
      {0ms, 0ms, 10ms},        // on time: one period later
      {0ms, 9ms, 10ms},        //
      {0ms, 150ms, 10ms},      // late within the backlog: no frame lost, catches up
      {0ms, 220ms, 220ms},     // too late: the backlog overflowed, resume now
      {100ms, 50ms, 110ms},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_capture_time(t0 + c.previous, t0 + c.now) - t0, c.next)
        << (c.now - c.previous) / 1ms << " ms after the previous frame";
  }
}

TEST(FrameClock, PlayEndTimes) {
  const AudioClock::time_point t0{};
  EXPECT_EQ(play_end_time(t0 + 20ms, t0 + 5ms) - t0, 30ms);   // behind the frame still playing
  EXPECT_EQ(play_end_time(t0 + 20ms, t0 + 50ms) - t0, 60ms);  // after a pause: from now
}

}  // namespace
}  // namespace ostrelws
