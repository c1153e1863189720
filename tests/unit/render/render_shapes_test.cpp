// Flat shapes, clip regions, the viewport and a dark display, each as a table of pixels
// that must come out: inside, outside, on the edge, under a matrix, clipped.
#include <gtest/gtest.h>

#include <vector>

#include "render_test_util.h"

namespace ostrelws::render {
namespace {

// Nine values, row by row. Scaling is about the display's origin, so positions double along with
// sizes.
const json SCALE_2 = {2, 0, 0, 0, 2, 0, 0, 0, 1};

// Edges are tested on both sides: a box at x 20 with width 60 covers 20 to 79, and 80 is outside.
// An outline grows inwards, so the pen of 4 on object 2 covers 120 to 123 and 176 to 179.
TEST(RenderShapes, Rectangles) {
  const json doc = document({
      object(1, OBJ_RECT_FILLED, {{"x", 20}, {"y", 20}, {"w", 60}, {"h", 40}, {"color", 0xFFFF0000u}}),
      object(2, OBJ_RECT, {{"x", 120}, {"y", 20}, {"w", 60}, {"h", 40}, {"penSize", 4}, {"color", 0xFF00FF00u}}),
      object(3, OBJ_RECT_FILLED, {{"x", 220}, {"y", 20}, {"w", 60}, {"h", 40}, {"rx", 15}, {"color", 0xFF0000FFu}}),
      object(4, OBJ_RECT_FILLED,
             {{"x", 20}, {"y", 100}, {"w", 40}, {"h", 40}, {"color", 0xFFFF0000u}, {"mat3", {1, 0, 100, 0, 1, 0, 0, 0, 1}}}),
      object(5, OBJ_RECT_FILLED, {{"x", 150}, {"y", 100}, {"w", 20}, {"h", 20}, {"color", 0xFFFF0000u}, {"mat3", SCALE_2}}),
      object(6, OBJ_RECT_FILLED, {{"x", 20}, {"y", 200}, {"w", 40}, {"h", 40}, {"color", 0x80FFFFFFu}}),
      // A pen as wide as the box fills it.
      object(7, OBJ_RECT, {{"x", 100}, {"y", 300}, {"w", 3}, {"h", 40}, {"penSize", 4}, {"color", 0xFF0000FFu}}),
      object(8, OBJ_RECT_FILLED, {{"x", 400}, {"y", 20}, {"w", 100}, {"h", 40}, {"color", 0xFFFF0000u},
                                  {"grad", {{"size", 0}, {"color2", 0xFF0000FFu}, {"flags", 0}, {"angle", 0}}}}),
      object(9, OBJ_RECT_FILLED, {{"x", 400}, {"y", 100}, {"w", 100}, {"h", 100}, {"color", 0xFFFF0000u},
                                  {"grad", {{"size", 0}, {"color2", 0xFF0000FFu}, {"flags", 1}, {"angle", 0}}}}),
      // An empty box draws nothing, and a later shape still draws.
      object(10, OBJ_RECT_FILLED, {{"x", 300}, {"y", 300}, {"w", 0}, {"h", 40}, {"color", 0xFFFF0000u}}),
  });
  // Object 5 lies at (150, 100) with size 20 and comes out at (300, 200) with size 40, so (338,
  // 238) is near its far corner and 298 is left of it. The linear gradient runs from left to right
  // over 100 pixels, with an even mix in the middle. The radial one starts at the centre (450,
  // 150) and reaches the second colour at the box edge, 50 pixels away.
  expect_pixels(draw(doc), {
      {"filled, inside", 50, 40, RED},
      {"filled, first pixel of the edge", 20, 20, RED},
      {"filled, last pixel of the edge", 79, 59, RED},
      {"filled, just outside", 80, 40, BLACK},
      {"filled, just outside left", 19, 40, BLACK},
      {"outline, on the left border", 121, 40, GREEN},
      {"outline, on the right border", 178, 40, GREEN},
      {"outline, inside the border", 150, 40, BLACK},
      {"outline, outside (drawn inside the box)", 180, 40, BLACK},
      {"round corner, outside the corner", 220, 20, BLACK},
      {"round corner, middle of the top edge", 250, 20, BLUE},
      {"round corner, inside", 250, 40, BLUE},
      {"under a translation, moved", 140, 120, RED},
      {"under a translation, not at its own place", 40, 120, BLACK},
      {"under a scale, inside the doubled box", 338, 238, RED},
      {"under a scale, left of it", 298, 210, BLACK},
      {"half-transparent white over black", 40, 220, {128, 128, 128}},
      {"a pen wider than the box fills it", 101, 320, BLUE},
      {"linear gradient, start", 400, 40, RED, 8},
      {"linear gradient, middle", 450, 40, {128, 0, 127}, 4},
      {"linear gradient, end", 499, 40, BLUE, 8},
      {"radial gradient, centre", 450, 150, RED, 8},
      {"radial gradient, at the radius", 450, 199, BLUE, 12},
      {"empty box", 300, 320, BLACK},
  });
}

TEST(RenderShapes, EllipsesAndArcs) {
  // For these shapes x and y are the centre, not a corner. Objects 2, 3, 4 and 5 give no `ry`, and
  // the vertical radius is then the same as `rx`.
  const json doc = document({
      object(1, OBJ_ELLIPSE, {{"x", 100}, {"y", 100}, {"rx", 50}, {"ry", 30}, {"penSize", 4}, {"color", 0xFF00FF00u}}),
      object(2, OBJ_ELLIPSE_FILLED, {{"x", 300}, {"y", 100}, {"rx", 40}, {"color", 0xFFFF0000u}}),
      object(3, OBJ_ARC, {{"x", 500}, {"y", 100}, {"rx", 40}, {"a0", 0}, {"a1", 90}, {"penSize", 4}, {"color", 0xFFFFFFFFu}}),
      object(4, OBJ_ARC, {{"x", 100}, {"y", 300}, {"rx", 40}, {"a0", 30}, {"a1", 30}, {"penSize", 4}}),
      object(5, OBJ_ELLIPSE_FILLED, {{"x", 150}, {"y", 150}, {"rx", 20}, {"color", 0xFF0000FFu}, {"mat3", SCALE_2}}),
  });
  // Pens lie inside the radius here too: with radius 50 and pen 4 the ring reaches x 150, so 148
  // is on it and 151 is not. Angles are degrees from 3 o'clock towards 6 o'clock, as y points
  // down; the point at 45 degrees is 500 + 38 × 0.707, about 527. The arc from 30 to 30 is probed
  // at (138, 300), which a full circle would colour. Doubled by its matrix, object 5 has its
  // centre at (300, 300) and radius 40.
  expect_pixels(draw(doc), {
      {"outline, right", 148, 100, GREEN},
      {"outline, top", 100, 71, GREEN},
      {"outline, centre", 100, 100, BLACK},
      {"outline, outside right (drawn inside)", 151, 100, BLACK},
      {"filled, centre", 300, 100, RED},
      {"filled, near the top", 300, 62, RED},
      {"filled, above the top", 300, 58, BLACK},
      {"filled, outside the round at the box corner", 270, 70, BLACK},
      {"arc 0..90, at 6 o'clock", 500, 138, WHITE},
      {"arc 0..90, at 3 o'clock", 538, 100, WHITE},
      {"arc 0..90, at 45 degrees", 527, 127, WHITE, 40},
      {"arc 0..90, not at 12 o'clock", 500, 62, BLACK},
      {"arc 0..90, not at 9 o'clock", 462, 100, BLACK},
      {"arc with equal angles draws nothing", 138, 300, BLACK},
      {"under a scale, centre moved", 300, 300, BLUE},
      {"under a scale, doubled radius", 300, 262, BLUE},
  });
}

TEST(RenderShapes, PointLists) {
  // Points are offsets from the object's x and y. The polyline of object 1 therefore runs from
  // (20, 250) to (120, 250) and down to (120, 300).
  const json doc = document({
      object(1, OBJ_PATH, {{"x", 20}, {"y", 250}, {"points", {{0, 0}, {100, 0}, {100, 50}}}, {"penSize", 6},
                           {"color", 0xFFFFFF00u}}),
      object(2, OBJ_POLY_TRI, {{"x", 200}, {"y", 250}, {"points", {{0, 0}, {60, 0}, {0, 60}}}, {"color", 0xFF00FFFFu}}),
      object(3, OBJ_POLY_FAN, {{"x", 300}, {"y", 250}, {"points", {{0, 0}, {40, 0}, {40, 40}, {0, 40}}},
                               {"color", 0xFFFF0000u}}),
      object(4, OBJ_POLY_STRIP, {{"x", 400}, {"y", 250}, {"points", {{0, 0}, {40, 0}, {0, 40}, {40, 40}}},
                                 {"color", 0xFF00FF00u}}),
      object(5, OBJ_PATH, {{"x", 20}, {"y", 50}, {"points", {{0, 0}, {100, 0}}}, {"penSize", 4}, {"color", 0xFF0000FFu},
                           {"mat3", {1, 0, 0, 0, 1, 50, 0, 0, 1}}}),
      // A single point is no line.
      object(6, OBJ_PATH, {{"x", 500}, {"y", 50}, {"points", {{0, 0}}}, {"penSize", 8}}),
  });
  // The probes pick out single triangles. In the fan, (310, 285) is the offset (10, 35), below the
  // diagonal and so in the second triangle. In the strip, (435, 285) is (35, 35), which only the
  // triangle of the last three points covers. For the plain triangle, the offset (50, 40) adds up
  // to 90, past the leg of 60.
  expect_pixels(draw(doc), {
      {"polyline, first segment", 70, 250, {255, 255, 0}},
      {"polyline, second segment", 120, 275, {255, 255, 0}},
      {"polyline, beside it", 70, 270, BLACK},
      {"triangle, inside", 210, 260, {0, 255, 255}},
      {"triangle, beyond the hypotenuse", 250, 290, BLACK},
      {"fan, inside its second triangle", 310, 285, RED},
      {"fan, outside", 345, 270, BLACK},
      {"strip, both triangles", 405, 255, GREEN},
      {"strip, second triangle", 435, 285, GREEN},
      {"polyline moved by its matrix", 70, 100, BLUE},
      {"polyline not at its own place", 70, 50, BLACK},
      {"one point", 500, 50, BLACK},
  });
}

TEST(RenderShapes, ClipRegions) {
  // Fills the whole display, so whatever is missing from the picture was cut by the clip region in
  // force.
  const auto covering = [](int id, uint32_t colour) {
    return object(id, OBJ_RECT_FILLED, {{"x", 0}, {"y", 0}, {"w", 640}, {"h", 400}, {"color", colour}});
  };
  const std::vector<json> objects{
      object(1, OBJ_CLIP, {{"x", 100}, {"y", 100}, {"w", 100}, {"h", 100}}),
      covering(2, 0xFFFF0000u),
      object(3, OBJ_MASK_ROUND, {{"x", 300}, {"y", 100}, {"w", 100}, {"h", 100}}),
      covering(4, 0xFF00FF00u),
      // A clip object with no area lifts the restriction.
      object(5, OBJ_CLIP, {{"x", 0}, {"y", 0}, {"w", 0}, {"h", 0}}),
      object(6, OBJ_RECT_FILLED, {{"x", 500}, {"y", 300}, {"w", 40}, {"h", 40}, {"color", 0xFF0000FFu}}),
  };
  // Regions replace each other and do not intersect: the round mask shares no pixel with the first
  // clip, so an intersection would leave no green at all. Red staying at (150, 150) shows that the
  // green fill no longer reaches the first region. The mask is centred on (350, 150) with radius
  // 50, and (302, 102) is about 68 away.
  expect_pixels(draw(document(objects)), {
      {"inside the clip", 150, 150, RED},
      {"left of the clip", 90, 150, BLACK},
      {"right of the clip", 210, 150, BLACK},
      {"the next clip region replaces the first", 150, 150, RED},
      {"inside the round mask", 350, 150, GREEN},
      {"round mask, its box corner", 302, 102, BLACK},
      {"after a clip without area", 520, 320, BLUE},
  });
  // With clipping switched off the regions are only outlined (dashed, under the shapes drawn after).
  const std::vector<json> outlined{object(1, OBJ_CLIP, {{"x", 100}, {"y", 100}, {"w", 100}, {"h", 100}}),
                                   object(2, OBJ_RECT_FILLED,
                                          {{"x", 50}, {"y", 150}, {"w", 300}, {"h", 20}, {"color", 0xFFFF0000u}})};
  // The point (60, 160) is left of the clip region, so red there means no cutting took place. The
  // outline is probed on its top edge at y 100, well above the red bar that starts at y 150 and
  // would paint over it.
  expect_pixels(draw(document(outlined, {{"clippingEnabled", false}})), {
      {"not clipped", 60, 160, RED},
      {"the outline's first dash", 102, 100, {102, 78, 0}, 14},
      {"the outline's first gap", 105, 100, BLACK, 4},
  });
}

TEST(RenderShapes, ViewportAndDarkDisplay) {
  const json full = object(1, OBJ_RECT_FILLED, {{"x", 0}, {"y", 0}, {"w", 640}, {"h", 400}, {"color", 0xFFFF0000u}});
  json moved = document({full});
  // Shows x 100 to 299 and y 50 to 149 of a display that is red all over, so black outside comes
  // from the viewport alone.
  moved["viewport"] = {{"x", 100}, {"y", 50}, {"w", 200}, {"h", 100}};
  expect_pixels(draw(moved), {
      {"inside the viewport", 150, 100, RED},
      {"left of the viewport", 50, 100, BLACK},
      {"right of the viewport", 310, 100, BLACK},
      {"below the viewport", 150, 160, BLACK},
  });
  json degenerate = document({full});
  // A viewport without area counts as none, in the same way as a clip object without area; taken
  // literally it would hide everything.
  degenerate["viewport"] = {{"x", 0}, {"y", 0}, {"w", 0}, {"h", 0}};
  expect_pixels(draw(degenerate), {{"a degenerate viewport shows the whole display", 600, 380, RED}});

  // Each flag is switched off separately, since either one is enough to darken the display.
  for (const char* off : {"displayOn", "poweredOn"}) {
    const RgbaImage dark = draw(document({full}, {{off, false}}));
    EXPECT_EQ(pixel(dark, 320, 200), BLACK) << off;
    // Index 3 is the alpha byte of the first pixel: a dark display is opaque black, not
    // transparent.
    EXPECT_EQ(dark.pixels[3], 255) << "the picture is opaque";
  }
}

}  // namespace
}  // namespace ostrelws::render
