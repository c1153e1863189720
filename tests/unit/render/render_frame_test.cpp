// The picture around the HUD (scale, backgrounds) and documents that are not what the
// page expects: they draw what they can and never fail.
#include <gtest/gtest.h>

#include "render_test_util.h"

namespace ostrelws::render {
namespace {

// Covers pixels 10 to 39 in both directions; the pixel positions in the tests below are derived
// from these bounds.
const json RED_BOX = object(1, OBJ_RECT_FILLED, {{"x", 10}, {"y", 10}, {"w", 30}, {"h", 30}, {"color", 0xFFFF0000u}});

TEST(RenderFrame, ScaleAndBackgrounds) {
  // The display of 640 by 400 is enlarged three times, so the box runs from 30 to 119. Pixels 29
  // and 120 are the first ones outside it.
  const RgbaImage big = draw(document({RED_BOX}), {}, {.scale = 3});
  ASSERT_EQ(big.w, 1920);
  ASSERT_EQ(big.h, 1200);
  EXPECT_EQ(pixel(big, 30, 30), RED) << "the first pixel of the box, enlarged";
  EXPECT_EQ(pixel(big, 29, 30), BLACK) << "nearest neighbour: no blend at the edge";
  EXPECT_EQ(pixel(big, 119, 119), RED);
  EXPECT_EQ(pixel(big, 120, 120), BLACK);
  EXPECT_EQ(draw(document({RED_BOX}), {}, {.scale = 9}).w, 640 * MAX_SCALE) << "the scale is bounded";

  // At scale 2 the grid spacing of 40 becomes 80 output pixels, but the line itself is not
  // enlarged: 80 is on it and 81 is already room. The box ends at 79, so it does not touch this
  // crossing.
  const RgbaImage grid = draw(document({RED_BOX}), {}, {.scale = 2, .background = Background::grid});
  EXPECT_EQ(pixel(grid, 81, 81), (Rgb{5, 7, 10})) << "the dark room";
  EXPECT_EQ(pixel(grid, 80, 81), (Rgb{26, 31, 39})) << "a line every 40 HUD pixels, one pixel wide";
  EXPECT_EQ(pixel(grid, 80, 80), (Rgb{43, 51, 63})) << "where two lines cross";
  EXPECT_EQ(pixel(grid, 40, 40), (Rgb{255, 7, 10})) << "the HUD adds its light to the room";

  const RgbaImage camera{4, 2, std::vector<uint8_t>(4 * 2 * 4, 0)};
  RgbaImage lit = camera;
  // Makes the camera picture one flat, opaque colour with no red. However it is fitted to the
  // display, the expected values stay the same, and any red must come from the HUD.
  for (std::size_t i = 0; i < lit.pixels.size(); i += 4) lit.pixels[i + 1] = 100, lit.pixels[i + 2] = 50, lit.pixels[i + 3] = 255;
  const RgbaImage seen = draw(document({RED_BOX}), {}, {.background = Background::camera, .camera = &lit});
  EXPECT_EQ(pixel(seen, 300, 300), (Rgb{0, 100, 50})) << "black shows the camera";
  // Red saturates while green and blue, which the box lacks, keep the camera's 100 and 50.
  EXPECT_EQ(pixel(seen, 20, 20), (Rgb{255, 100, 50})) << "screen: red over the camera";
  const RgbaImage no_camera = draw(document({RED_BOX}), {}, {.background = Background::camera});
  EXPECT_EQ(pixel(no_camera, 300, 300), BLACK) << "no camera picture: black";
}

// Frame after frame in one memory, as a video is drawn: each frame is what it would be alone.
TEST(RenderFrame, FramesDrawnInOneMemoryLeaveNothingBehind) {
  const json moved = object(1, OBJ_RECT_FILLED, {{"x", 300}, {"y", 200}, {"w", 30}, {"h", 30}, {"color", 0xFF00FF00u}});
  const struct {
    json doc;
    RenderOptions options;
  } frames[] = {
      {document({RED_BOX}), {}},
      {document({moved}), {}},
      {document({RED_BOX}), {.scale = 2, .background = Background::grid}},
      {document({moved}), {.scale = 2}},
      {document({}), {}},
  };
  // Shared by all rounds on purpose: the frames change content, size and background in turn, and
  // the empty document at the end would expose anything left over.
  FrameMemory memory;
  for (const auto& f : frames) {
    SCOPED_TRACE(f.doc.dump());
    const SceneDocument doc = read_scene_document(f.doc);
    const RgbaImage& again = render_scene(doc, {}, f.options, memory);
    // The overload without a memory gives the reference picture for the same document and options.
    const RgbaImage alone = render_scene(doc, {}, f.options);
    EXPECT_EQ(again.w, alone.w);
    EXPECT_TRUE(again.pixels == alone.pixels);
  }
}

TEST(RenderFrame, DocumentsThatAreNotWhatThePageExpects) {
  json wrong_kinds = document({RED_BOX});
  // A width that is text makes object 1 undrawable, so (20, 20), which it would normally cover,
  // must stay black.
  wrong_kinds["objects"]["1"]["w"] = "thirty";
  wrong_kinds["objects"]["1"]["points"] = {{1, "x"}};
  const json later = object(2, OBJ_RECT_FILLED, {{"x", 100}, {"y", 10}, {"w", 30}, {"h", 30}, {"color", 0xFFFF0000u}});
  wrong_kinds["objects"]["2"] = later;
  // The order mixes in a string and the id 99, which has no object. Both have to be passed over
  // without losing object 2, listed between them.
  wrong_kinds["order"] = {1, "two", 2, 99};
  // A matrix that squeezes everything to nothing draws nothing, and what follows still draws.
  json singular = document({object(3, OBJ_RECT_FILLED, {{"x", 10}, {"y", 200}, {"w", 30}, {"h", 30},
                                                        {"color", 0xFF00FF00u}, {"mat3", {0, 0, 0, 0, 0, 0, 0, 0, 1}}}),
                            object(4, OBJ_ELLIPSE, {{"x", 300}, {"y", 300}, {"rx", 10}, {"mat3", {0, 0, 0, 0, 0, 0, 0, 0, 1}}}),
                            later});
  struct Case {
    const char* what;
    json doc;
    Rgb at_later;
  } cases[] = {
      {"not an object", json::array({1, 2}), BLACK},
      {"no order", {{"objects", json::object()}}, BLACK},
      {"no objects", {{"order", {1}}}, BLACK},
      {"values of the wrong kind", wrong_kinds, RED},
      {"a singular matrix", singular, RED},
  };
  for (const Case& c : cases) {
    const RgbaImage image = draw(c.doc);
    // This point lies in `later`, which covers x 100 to 129 and y 10 to 39. Red here shows that
    // drawing went on after the bad entries.
    EXPECT_EQ(pixel(image, 110, 20), c.at_later) << c.what;
    EXPECT_EQ(pixel(image, 20, 20), BLACK) << c.what << ": the object with a wrong size";
  }
  // Text that is not JSON is a different matter from JSON of the wrong shape: parsing throws
  // instead of giving an empty picture.
  EXPECT_THROW(parse_scene_document("{not json"), nlohmann::json::parse_error);
}

}  // namespace
}  // namespace ostrelws::render
