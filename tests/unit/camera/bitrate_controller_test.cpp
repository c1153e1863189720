/*
 * Runs scripted sequences of frame reports and quality questions through a BitrateController and
 * checks each answer. Time is passed in as milliseconds, so no case waits or reads a clock. The
 * controller compares the bytes reported with what the byterate allows for the time since its
 * window began. The order of steps matters, because an adjusted quality is the starting point of
 * the next adjustment.
 */
#include "camera/bitrate_controller.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

// One call on the controller: an encode report, or a question whose answer is checked.
struct Step {
  enum Kind { ENCODED, NEXT } kind;
  double now_ms;
  // Bytes of the encoded frame for ENCODED, the expected answer for NEXT.
  std::size_t size_or_quality;
};

Step encoded(std::size_t size, double now_ms) { return {Step::ENCODED, now_ms, size}; }
Step next(double now_ms, int quality) { return {Step::NEXT, now_ms, static_cast<std::size_t>(quality)}; }

struct Case {
  std::string name;
  int byterate;
  int start_quality;
  std::vector<Step> steps;
};

TEST(BitrateController, QualitySequences) {
  // At 102400 bytes per second a window 400 ms old may hold 40960 bytes. 60000 is more than 10 %
  // over, so 60 falls by a fifth to 48; 10000 is more than 10 % under, so 60 rises by a tenth to
  // 66. Fractions are cut: 17 x 0.8 = 13.6 gives 13, which the floor lifts to 16.
  const std::vector<Case> cases = {
      {"no window yet keeps the start quality", 102400, 60, {next(1000, 60), next(2000, 60)}},
      {"over by more than 10 % lowers", 102400, 60, {encoded(60000, 1000), next(1400, 48)}},
      {"under by more than 10 % raises", 102400, 60, {encoded(10000, 1000), next(1400, 66)}},
      {"within 10 % stays", 102400, 60, {encoded(40000, 1000), next(1400, 60)}},
      {"just over 10 % under still raises", 100000, 60, {encoded(8999, 1000), next(1100, 66)}},
      {"exactly 10 % off stays", 100000, 60, {encoded(9000, 1000), next(1100, 60)}},
      {"start quality is the caller's", 102400, 100, {next(1000, 100), encoded(10000, 1000), next(1400, 110)}},
      {"16 rises to 17", 102400, 16, {encoded(0, 1000), next(1400, 17)}},
      {"17 falls to 13, clamped to 16", 102400, 17, {encoded(90000, 1000), next(1400, 16)}},
      {"raise is clamped to 180", 102400, 175, {encoded(0, 1000), next(1400, 180)}},
      {"byterate 0 never changes", 0, 60, {encoded(1000000, 1000), next(1400, 60), next(3000, 60)}},
      {"no time since the window start", 102400, 60, {encoded(60000, 1000), next(1000, 60), next(900, 60)}},
      {"a dropped frame starts the window but adds nothing",
       102400,
       60,
       {encoded(0, 1000), encoded(0, 1200), next(1400, 66)}},
      {"bytes add up within a window",
       102400,
       60,
       {encoded(20000, 1000), encoded(20000, 1200), encoded(20000, 1300), next(1400, 48)}},
      // The window keeps its bytes until it is 500 ms old, then starts over empty.
      {"window restarts only once 500 ms old",
       102400,
       60,
       {encoded(60000, 1000), next(1400, 48), next(1499, 38), next(1500, 30), next(1600, 33),
        encoded(10240, 1700), next(1700, 36)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh controller per case, so neither the window nor the quality carries over.
    BitrateController controller(c.byterate, c.start_quality);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      if (step.kind == Step::ENCODED) {
        controller.on_frame_encoded(step.size_or_quality, step.now_ms);
      } else {
        // Asking also adjusts the quality: in the last case 48, 38 and 30 follow from the same
        // 60000 bytes with no report in between.
        EXPECT_EQ(controller.quality_for_next_frame(step.now_ms), static_cast<int>(step.size_or_quality))
            << "step " << i << " at " << step.now_ms << " ms";
      }
    }
  }
}

TEST(BitrateController, DefaultStartQualityIsTheBitrateStart) {
  BitrateController controller(102400);
  EXPECT_EQ(controller.quality, 60);
  EXPECT_EQ(controller.byterate, 102400);
}

}  // namespace
}  // namespace ostrelws
