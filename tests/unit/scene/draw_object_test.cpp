/*
 * Checks that display_color gives the held colour up to its end time and the stored one from then
 * on, with the time passed in or taken from the wall clock.
 */
#include "scene/draw_object.h"

#include <gtest/gtest.h>

#include <optional>

#include "base/util.h"

namespace ostrelws {
namespace {

constexpr uint32_t STORED = 0xFF00FF00;
constexpr uint32_t HELD = 0xFFFF4000;

struct HoldCase {
  const char* name;
  std::optional<uint32_t> visual;
  double until;  // relative to the wall clock when `now` is unset
  std::optional<double> now;
  uint32_t expected;
};

TEST(DrawObject, DisplayColorShowsTheHeldColourOnlyBeforeTheHoldEnds) {
  const HoldCase cases[] = {
      {"no hold", std::nullopt, 100.0, 50.0, STORED},
      {"before the end", HELD, 100.0, 99.99, HELD},
      {"at the end", HELD, 100.0, 100.0, STORED},
      {"after the end", HELD, 100.0, 150.0, STORED},
      {"wall clock inside the hold", HELD, 1000.0, std::nullopt, HELD},
      {"wall clock after the hold", HELD, -1000.0, std::nullopt, STORED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawObject obj{.object_id = 1};
    obj.color = STORED;
    obj.visual_color = c.visual;
    // Without a given time the offset counts from the present, and 1000 s either way leaves the
    // result independent of how long the test takes.
    obj.visual_color_until = c.now ? c.until : wall_time_s() + c.until;
    EXPECT_EQ(obj.display_color(c.now), c.expected);
  }
}

}  // namespace
}  // namespace ostrelws
