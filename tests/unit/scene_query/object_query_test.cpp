#include "scene_query/object_query.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "codecs/rgba_image.h"
#include "protocol/vocabulary.h"

namespace ostrelws::scene_query {
namespace {

using nlohmann::json;
using render::PixelBox;

// A scene document of the test's own: the records in draw order, back to front.
json document(const std::vector<json>& records, const json& stats = json::object(),
              const json& viewport = {{"x", 0}, {"y", 0}, {"w", 640}, {"h", 400}}) {
  json doc = {{"order", json::array()}, {"objects", json::object()}, {"stats", stats}, {"viewport", viewport}};
  for (const json& r : records) {
    doc["order"].push_back(r["id"]);
    // The order array keeps the number while the map is keyed by its decimal string, since JSON
    // object keys are strings. Ids must differ within one scene: a repeated id would be listed
    // twice but keep just the later record.
    doc["objects"][std::to_string(r["id"].get<int>())] = r;
  }
  return doc;
}

json record(int id, int type, double x, double y, double w = 0, double h = 0, uint32_t color = 0xFFFFFFFF) {
  return {{"id", id}, {"type", type}, {"x", x}, {"y", y}, {"w", w}, {"h", h}, {"color", color}};
}

// Width and height stay 0, so the box of a text can come only from the picture that SOURCES
// returns. Slot, scale and alignment are the values the text request test expects back.
json text(int id, const std::string& words, double x, double y, uint32_t color = 0xFFFFFFFF) {
  json r = record(id, OBJ_TYPE_TEXT, x, y, 0, 0, color);
  r["text"] = words;
  r["fontSlot"] = 2;
  r["textScale"] = 1.5;
  r["textAlign"] = 0x105;
  return r;
}

// Every text picture lies 12 pixels above its anchor, 6 pixels per letter wide, 16 high;
// every texture is 16 x 16.
const render::RenderSources SOURCES{
    [](const render::TextRequest& request) -> std::optional<render::TextPicture> {
      // This one string stands for a text that yields no picture; the box test uses it to get an
      // object without a box.
      if (request.text == "undrawable") return std::nullopt;
      auto picture = std::make_shared<RgbaImage>(make_rgba_image(6 * static_cast<int>(request.text.size()), 16, {255, 255, 255, 255}));
      return render::TextPicture{picture, 0, -12};
    },
    [](const render::TextureRequest&) -> std::optional<RgbaImage> { return make_rgba_image(16, 16, {255, 0, 0, 255}); },
};

// A filter that is refused fails the expectation with its dump, and std::get then throws, which
// ends the test.
std::vector<FoundObject> find(const json& doc, const json& filter = json::object()) {
  const auto read = read_filter(filter);
  EXPECT_TRUE(std::holds_alternative<ObjectFilter>(read)) << filter.dump();
  return find_objects(render::read_scene_document(doc), SOURCES, std::get<ObjectFilter>(read));
}

std::vector<int64_t> ids(const std::vector<FoundObject>& found) {
  std::vector<int64_t> out;
  for (const FoundObject& f : found) out.push_back(f.id);
  return out;
}

// An empty result gives nullopt, the same as an object that has no box; the size check is what
// tells the two apart.
std::optional<PixelBox> only_box(const std::vector<FoundObject>& found) {
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? std::nullopt : found.front().box;
}

// One of each kind that the renderer draws differently; the box is the display pixels it
// inks, whole pixels outward.
TEST(ObjectBox, EachKindLandsWhereTheHudDrawsIt) {
  json moved = record(4, OBJ_TYPE_RECT, 0, 0, 10, 10);
  // Row by row this is x' = 2x + 5 and y' = 2y + 7, so the 10 x 10 square at the origin becomes 20
  // x 20 at (5, 7).
  moved["mat3"] = {2, 0, 5, 0, 2, 7, 0, 0, 1};
  // The position is the centre: 200 - 10 = 190 and 200 - 5 = 195, with twice the radii as the
  // size.
  json ellipse = record(5, OBJ_TYPE_ELLIPSE, 200, 200);
  ellipse["rx"] = 10;
  ellipse["ry"] = 5;
  json turned_ellipse = ellipse;
  turned_ellipse["id"] = 6;
  turned_ellipse["mat3"] = {0, -1, 400, 1, 0, 0, 0, 0, 1};  // a quarter turn: (x, y) -> (400 - y, x)
  // Points are offsets from the record's position, and half the pen is added on every side, the
  // ends included: x runs from 300 - 2 to 310 + 2, which is 14 wide, and y from 298 to 302.
  json path = record(7, OBJ_TYPE_PATH, 300, 300);
  path["points"] = {{0, 0}, {10, 0}};
  path["penSize"] = 4;
  json fan = record(8, OBJ_TYPE_POLY_FAN, 10, 10);
  fan["points"] = {{0, 0}, {20, 0}, {20, 30}};
  // The box is centred on the projected point, not on x and y: 50 - 4 = 46 and 60 - 4 = 56, one
  // pen size wide and high.
  json dot = record(9, OBJ_TYPE_POINT_3D, 0, 0);
  dot["projectedVec"] = {50, 60};
  dot["penSize"] = 8;
  json sprite = record(10, OBJ_TYPE_RECT, 0, 0, 16, 16);
  sprite["textureSlot"] = 3;
  sprite["textureUrl"] = "/texture/3/abc";
  // Corners 1 to 3 span 10 to 30 across and 10 to 40 down; counting corner 0 would stretch the box
  // to 30 x 35.
  sprite["projectedBillboard"] = {{40, 45}, {10, 40}, {10, 10}, {30, 10}};  // corner 0 plays no part
  // With no width or height of its own, the object takes the 8 x 4 size of its sprite rectangle,
  // not the 16 x 16 of the whole texture.
  json picture = record(11, OBJ_TYPE_RECT_FILLED, 40, 50, 0, 0);
  picture["textureSlot"] = 3;
  picture["textureUrl"] = "/texture/3/abc";
  picture["sprite"] = {0, 0, 8, 4};
  // The right edge at 50.5 and the bottom at 60.25 round up to 51 and 61 while the left and top
  // round down to 40 and 50, so a 10 x 10 rectangle touches 11 x 11 pixels.
  json stretched = record(13, OBJ_TYPE_RECT, 40.5, 50.25, 10, 10);
  // The box joins rectangle and label: the two letters reach 112 across and start at 88, the
  // rectangle ends at 110 down, hence 12 x 22.
  json labelled = record(12, OBJ_TYPE_RECT_FILLED, 100, 100, 10, 10);
  labelled["text"] = "ab";

  // No box is expected for a text without a picture, a rectangle of zero width, or a light, even
  // though the light has a size.
  const struct {
    json record;
    std::optional<PixelBox> box;
  } cases[] = {
      {record(1, OBJ_TYPE_RECT_FILLED, 10, 20, 30, 40), PixelBox{10, 20, 30, 40}},
      {text(2, "Hello", 100, 50), PixelBox{100, 38, 30, 16}},
      {text(3, "undrawable", 100, 50), std::nullopt},
      {moved, PixelBox{5, 7, 20, 20}},
      {ellipse, PixelBox{190, 195, 20, 10}},
      {turned_ellipse, PixelBox{195, 190, 10, 20}},
      {path, PixelBox{298, 298, 14, 4}},
      {fan, PixelBox{10, 10, 20, 30}},
      {dot, PixelBox{46, 56, 8, 8}},
      {sprite, PixelBox{10, 10, 20, 30}},
      {picture, PixelBox{40, 50, 8, 4}},
      {labelled, PixelBox{100, 88, 12, 22}},
      {stretched, PixelBox{40, 50, 11, 11}},
      {record(14, OBJ_TYPE_RECT, 5, 5, 0, 10), std::nullopt},
      {record(15, OBJ_TYPE_LIGHT_3D, 5, 5, 10, 10), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record.dump());
    EXPECT_EQ(only_box(find(document({c.record}))), c.box);
  }
}

// Boxes are in display pixels, so the viewport corner is added: 10 + 100 = 110 and 20 + 50 = 70.
// The second object starts at 400, past the viewport's width of 320, yet it is visible because the
// viewport reaches to 420 on the display.
TEST(ObjectBox, PositionsCountFromTheViewportCorner) {
  const json doc = document({record(1, OBJ_TYPE_RECT_FILLED, 10, 20, 30, 40), record(2, OBJ_TYPE_RECT_FILLED, 300, 0, 10, 10)},
                            json::object(), {{"x", 100}, {"y", 50}, {"w", 320}, {"h", 200}});
  const auto found = find(doc);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].box, (PixelBox{110, 70, 30, 40}));
  EXPECT_EQ(found[0].x, 10) << "the record's own position is kept as it is";
  EXPECT_TRUE(found[0].visible);
  EXPECT_EQ(found[1].box, (PixelBox{400, 50, 10, 10}));
  EXPECT_TRUE(found[1].visible);
}

// What keeps an object that is in the document off the display.
TEST(ObjectQuery, VisibleOnlyWhenPaintedInsideWhatTheDisplayShows) {
  json waiting = record(6, OBJ_TYPE_RECT_FILLED, 10, 10, 5, 5);
  waiting["textureSlot"] = 4;  // no picture yet
  // A clip acts on the records drawn after it, so the order of the scene matters: 8 lies outside
  // the 50 x 50 area, while 9 overlaps it by 10 pixels and still counts as visible.
  const json clip = record(7, OBJ_TYPE_CLIP, 0, 0, 50, 50);
  // An empty clip ends the clipping: 11 has the same place as 8 but is visible.
  const json lifted = record(10, OBJ_TYPE_CLIP, 0, 0, 0, 0);
  // Records 2 and 5 have zero alpha and 3 starts right of the 640 wide viewport. Record 4 hangs
  // over the corner, but its first two pixels each way are inside, which is enough.
  const std::vector<json> scene = {
      record(1, OBJ_TYPE_RECT_FILLED, 10, 10, 5, 5),
      record(2, OBJ_TYPE_RECT_FILLED, 10, 10, 5, 5, 0x00FFFFFF),
      record(3, OBJ_TYPE_RECT_FILLED, 700, 10, 5, 5),
      record(4, OBJ_TYPE_RECT_FILLED, 638, 398, 5, 5),
      text(5, "faded", 20, 20, 0x00FFFFFF),
      waiting,
      clip,
      record(8, OBJ_TYPE_RECT_FILLED, 100, 100, 5, 5),
      record(9, OBJ_TYPE_RECT_FILLED, 40, 40, 20, 20),
      lifted,
      record(11, OBJ_TYPE_RECT_FILLED, 100, 100, 5, 5),
  };
  const struct {
    const char* name;
    json stats;
    std::vector<int64_t> visible;
  } cases[] = {
      {"as it is", json::object(), {1, 4, 9, 11}},
      {"clipping switched off", {{"clippingEnabled", false}}, {1, 4, 8, 9, 11}},
      {"display off", {{"displayOn", false}}, {}},
      {"powered off", {{"poweredOn", false}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(find(document(scene, c.stats), {{"visible", true}})), c.visible);
  }
}

// Text matches as a part of the string with case counting, type matches the whole name in either
// case, and id and visible may also come as strings. Record 2 is the transparent one, so asking
// for lower-case hello and visible together finds nothing.
TEST(ObjectQuery, EveryFilterSetMustHold) {
  const std::vector<json> scene = {
      text(1, "Hello world", 10, 20), text(2, "hello again", 10, 40, 0x00FFFFFF),
      record(3, OBJ_TYPE_RECT_FILLED, 0, 0, 5, 5), record(4, OBJ_TYPE_RECT, 0, 0, 5, 5),
  };
  const struct {
    json filter;
    std::vector<int64_t> found;
  } cases[] = {
      {json::object(), {1, 2, 3, 4}},
      {{{"text", "ello"}}, {1, 2}},
      {{{"text", "Hello"}}, {1}},
      {{{"text", "world"}, {"type", "TEXT"}}, {1}},
      {{{"type", "rect_filled"}}, {3}},
      {{{"type", "Rect"}}, {4}},
      {{{"id", 3}}, {3}},
      {{{"id", "4"}}, {4}},
      {{{"visible", false}}, {2}},
      {{{"visible", "true"}, {"text", "hello"}}, {}},
      {{{"text", "missing"}}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(find(document(scene), c.filter)), c.found) << c.filter.dump();
}

TEST(ObjectQuery, FiltersOfTheWrongKindAreRefusedWithTheReason) {
  const struct {
    json filter;
    const char* error;
  } cases[] = {
      {json::array(), "The filters must be an object"},
      {{{"text", 5}}, "text must be a string"},
      {{{"type", "SQUARE"}}, "Unknown object type: SQUARE"},
      {{{"type", 4}}, "Unknown object type: 4"},
      {{{"id", "x"}}, "id must be a whole number"},
      {{{"id", 1.5}}, "id must be a whole number"},
      {{{"visible", "yes"}}, "visible must be true or false"},
  };
  for (const auto& c : cases) {
    const auto read = read_filter(c.filter);
    // The assertion must come before std::get, which would throw if the filter had been accepted.
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.filter.dump();
    EXPECT_EQ(std::get<std::string>(read), c.error);
  }
}

TEST(ObjectQuery, AnswerNamesTheTypeAndGivesColourAndBox) {
  const auto found = find(document({record(3, OBJ_TYPE_RECT_FILLED, 1, 2, 3, 4, 0x80FF8000), text(4, "Hi", 0, 20)}));
  ASSERT_EQ(found.size(), 2u);
  // Comparing the dump also fixes the key order and the number kinds: positions are written as
  // 1.0, box values as 1. The top byte 0x80 of the colour becomes alpha 128 and the rest becomes
  // #ff8000.
  EXPECT_EQ(found_json(found[0]).dump(),
            R"({"id":3,"type":"RECT_FILLED","text":null,"x":1.0,"y":2.0,"w":3.0,"h":4.0,"color":"#ff8000","alpha":128,)"
            R"("box":{"x":1,"y":2,"w":3,"h":4},"visible":true})");
  EXPECT_EQ(found_json(found[1])["text"], "Hi");
}

// The text drawn is asked for as the page asks /text: the record's slot, scale and
// alignment, opaque; a transparent text still has its box.
TEST(ObjectQuery, TextIsAskedForAsThePageAsksForIt) {
  std::vector<render::TextRequest> asked;
  render::RenderSources sources = SOURCES;
  // Each request is recorded and then passed on to SOURCES, so the box is the same as without the
  // recording.
  sources.text = [&asked](const render::TextRequest& request) {
    asked.push_back(request);
    return SOURCES.text(request);
  };
  const auto found = find_objects(render::read_scene_document(document({text(1, "Hi", 0, 20, 0x00123456)})), sources, {});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].font_slot, 2);
  EXPECT_EQ(asked[0].text, "Hi");
  EXPECT_EQ(asked[0].scale, 1.5);
  EXPECT_EQ(asked[0].alignment, 0x105);
  // The record's alpha of 00 is replaced by FF in the request only; the object itself is still
  // reported as not visible below.
  EXPECT_EQ(asked[0].colour, 0xFF123456u);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].box, (PixelBox{0, 8, 12, 16}));
  EXPECT_FALSE(found[0].visible);
}

}  // namespace
}  // namespace ostrelws::scene_query
