/*
 * Drives drawing commands through a StreamParser as raw bytes and reads their effect back from the
 * scene. Each test or table case starts from a fresh Glasses, feeds commands built by the phone
 * helpers or by hand, then looks at the objects, the order lists and counts, and the parser's
 * replies. Where a command must be shown to take up just its own bytes, another command follows it
 * in the same feed and the effect of that one is checked too.
 */
#include "parser/object_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "log_capture.h"
#include "glasses_fixture.h"
#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "protocol/packets.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

using namespace phone;

using test::ID;
// None of these tests adds an object under this id, so a command sent to it finds nothing.
constexpr uint16_t MISSING = 77;
// The tree holds this many objects before a test adds its own, which is why one added object gives
// a size of 6.
constexpr size_t ROOT_PLACEHOLDERS = 5;

// A set_xy(ID, 3, 4) that must still run after the command under test.
const Bytes PROBE = set_xy(ID, 3, 4);

using test::Glasses;

// Each case runs on a new object of its own type, so no value carries over from the case before.
// No replies and an empty pending buffer then show that the commands were read whole and are not
// acknowledged.
TEST(ObjectCommands, PropertiesAreStoredAsReceived) {
  struct Case {
    const char* name;
    int type;
    std::vector<Bytes> commands;
    std::function<void(const DrawObject&)> check;
  };
  // The first case spells out its bytes: 0x0028 is 40 sixteenths, so x is 2.5, and 0xFFF0 is -16
  // as a signed value, so y is -1.0.
  const std::vector<Case> cases = {
      {"xy in sixteenths, negative too", OBJ_TYPE_RECT, {Bytes{OUT_OPCODE_SET_OBJECT_XY, ID, 0, 0x28, 0x00, 0xF0, 0xFF}},
       [](const DrawObject& o) {
         EXPECT_EQ(o.x, 2.5);
         EXPECT_EQ(o.y, -1.0);
       }},
      {"colour", OBJ_TYPE_RECT, {set_color(ID, 0x80123456)}, [](const DrawObject& o) {
         EXPECT_EQ(o.color, 0x80123456u);
         // The time of setting matters later: the warm ring hold measures the age of the old
         // colour from it.
         EXPECT_GT(o.color_set_at, 0.0);
       }},
      {"pen packs shape over style", OBJ_TYPE_PATH, {set_pen(ID, 0xA, 0x3, 2.5)}, [](const DrawObject& o) {
         EXPECT_EQ(o.pen_shape, 0xA);
         EXPECT_EQ(o.line_style, 0x3);
         EXPECT_EQ(o.pen_size, 2.5);
       }},
      {"rect keeps its flags byte", OBJ_TYPE_RECT_FILLED, {set_rect(ID, 100.5, 40, 4.25, 0xC3)},
       [](const DrawObject& o) {
         EXPECT_EQ(o.w, 100.5);
         EXPECT_EQ(o.h, 40.0);
         EXPECT_EQ(o.rx, 4.25);
         EXPECT_EQ(o.flags, 0xC3);
       }},
      {"radial", OBJ_TYPE_ARC, {set_radial(ID, 10, 20.5, -90, 180)}, [](const DrawObject& o) {
         EXPECT_EQ(o.rx, 10.0);
         EXPECT_EQ(o.ry, 20.5);
         EXPECT_EQ(o.a0, -90.0);
         EXPECT_EQ(o.a1, 180.0);
       }},
      {"gradient", OBJ_TYPE_RECT_FILLED, {set_grad(ID, 12.5, 0xFF00FF00, -45, 0x81)}, [](const DrawObject& o) {
         ASSERT_TRUE(o.grad);
         EXPECT_EQ(o.grad->size, 12.5);
         EXPECT_EQ(o.grad->color2, 0xFF00FF00u);
         EXPECT_EQ(o.grad->angle, -45.0);
         EXPECT_EQ(o.grad->flags, 0x81);
       }},
      {"text on a rectangle; the sampling bit is not alignment", OBJ_TYPE_RECT, {set_text(ID, 3, 2.5, 0x82, "hi")},
       [](const DrawObject& o) {
         EXPECT_EQ(o.text, "hi");
         EXPECT_EQ(o.font_slot, 3);
         EXPECT_EQ(o.text_scale, 2.5);
         // Of the 0x82 that was sent, only the 2 is alignment; the top bit must be masked off.
         EXPECT_EQ(o.text_align, 2);
       }},
      {"texture with a sprite", OBJ_TYPE_RECT, {set_texture(ID, 9, 0x05, 300, 2, 64, 32)}, [](const DrawObject& o) {
         EXPECT_EQ(o.texture_slot, 9);
         EXPECT_EQ(o.texture_flags, 0x05);
         // 300 does not fit in one byte, so this also shows that the sprite fields are read at
         // their full width.
         EXPECT_EQ(o.sprite, (std::array<uint16_t, 4>{300, 2, 64, 32}));
       }},
      {"a sprite of width 0 clears the sprite", OBJ_TYPE_RECT,
       {set_texture(ID, 9, 0, 1, 1, 8, 8), set_texture(ID, 4, 0, 1, 1, 0, 8)}, [](const DrawObject& o) {
         // The slot still changes from 9 to 4: a zero-sized sprite drops the sprite, not the whole
         // command.
         EXPECT_EQ(o.texture_slot, 4);
         EXPECT_FALSE(o.sprite);
       }},
      {"a sprite of height 0 clears the sprite", OBJ_TYPE_RECT,
       {set_texture(ID, 9, 0, 1, 1, 8, 8), set_texture(ID, 9, 0, 1, 1, 8, 0)},
       [](const DrawObject& o) { EXPECT_FALSE(o.sprite); }},
      {"points: extent without moving the object", OBJ_TYPE_PATH,
       {PROBE, set_points_8(ID, {{16, 1}, {2, 3}, {-4, 2.5}})}, [](const DrawObject& o) {
         ASSERT_TRUE(o.points);
         ASSERT_EQ(o.points->size(), 3u);
         EXPECT_EQ((*o.points)[2].x, -4.0);
         EXPECT_EQ((*o.points)[2].y, 2.5);
         // The extent is the spread of the points: x runs from -4 to 16, which gives 20, and y
         // from 1 to 3, which gives 2. The position set beforehand by PROBE must survive.
         EXPECT_EQ(o.w, 20.0);
         EXPECT_EQ(o.h, 2.0);
         EXPECT_EQ(o.x, 3.0);
         EXPECT_EQ(o.y, 4.0);
       }},
      {"no points: an empty list and no extent", OBJ_TYPE_PATH, {set_rect(ID, 9, 9, 0, 0), set_points_8(ID, {})},
       [](const DrawObject& o) {
         // The list is set but empty, which differs from an object that never received points. The
         // 9 by 9 size from set_rect is overwritten with zeros.
         ASSERT_TRUE(o.points);
         EXPECT_TRUE(o.points->empty());
         EXPECT_EQ(o.w, 0.0);
         EXPECT_EQ(o.h, 0.0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Glasses g;
    g.add(c.type);
    for (const Bytes& cmd : c.commands) g.parser.feed(cmd);
    c.check(g.scene.tree.objects.at(ID));
    EXPECT_TRUE(g.parser.replies.empty());
    EXPECT_EQ(g.scene._dbg.pending_buf_len, 0);
  }
}

TEST(ObjectCommands, PropertyCommandsForAMissingObjectAreConsumedAndIgnored) {
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"colour", set_color(MISSING, 0xFF00FF00)},
      {"xy", set_xy(MISSING, 1, 2)},
      {"pen", set_pen(MISSING, 1, 1, 1)},
      {"points", set_points_8(MISSING, {{1, 1}})},
      {"text", set_text(MISSING, 0, 1, 0, "x")},
      {"texture", set_texture(MISSING, 1, 0, 0, 0, 4, 4)},
      {"rect", set_rect(MISSING, 1, 1, 0, 0)},
      {"radial", set_radial(MISSING, 1, 1, 0, 90)},
      {"gradient", set_grad(MISSING, 1, 0xFF000000, 0, 0)},
      {"matrix", set_matrix(MISSING, 0, 0x0001, {2.0f})},
      {"vector", set_vec(MISSING, 2, 1, 2, 3, 4, 5)},
      {"geometry from the cache", set_geometry(MISSING, 3, {})},
      {"inline geometry", set_geometry(MISSING, 0, geometry_data({0, 0, 0}, {}, {0}))},
  };
  for (const auto& [name, command] : cases) {
    SCOPED_TRACE(name);
    Glasses g;
    g.add(OBJ_TYPE_RECT);
    // Both commands go in one feed, so the parser has to step over the whole ignored command for
    // PROBE to start at its own opcode.
    g.parser.feed(concat({command, PROBE}));
    EXPECT_FALSE(g.scene.tree.objects.contains(MISSING));
    // The size check also catches an object created by mistake under some other id.
    EXPECT_EQ(g.scene.tree.objects.size(), ROOT_PLACEHOLDERS + 1);
    EXPECT_EQ(g.scene.tree.objects.at(ID).x, 3.0);
    EXPECT_TRUE(g.parser.replies.empty());
    EXPECT_EQ(g.scene._dbg.pending_buf_len, 0);
  }
}

TEST(ObjectCommands, ReAddingMovesTheObjectAndKeepsItsProperties) {
  Glasses g;
  // The fixture's default anchor, DRAW_OBJ_ID_INVALID, places an object directly after the root,
  // so adding 5 and then 6 leaves 6 ahead of 5 in the list.
  g.add(OBJ_TYPE_TEXT, 5);
  g.add(OBJ_TYPE_RECT, 6);
  g.parser.feed(concat({set_color(5, 0xFF00FF00), set_text(5, 1, 1, 0, "keep")}));
  EXPECT_EQ(g.scene.tree.order, (std::vector<uint16_t>{DRAW_OBJ_ID_ROOT_SCREEN, 6, 5}));

  // DRAW_OBJ_ID_ALL places at the end of the list, where 5 already is, so the order stays as it
  // was. The re-add with DRAW_OBJ_ID_INVALID is the one that visibly moves it.
  g.parser.feed(add_object(OBJ_TYPE_ELLIPSE, 5, DRAW_OBJ_ID_ALL));
  // This reference is read again after the next re-add, so the test relies on the stored object
  // being updated in place rather than erased and inserted anew.
  const DrawObject& moved = g.scene.tree.objects.at(5);
  EXPECT_EQ(g.scene.tree.order, (std::vector<uint16_t>{DRAW_OBJ_ID_ROOT_SCREEN, 6, 5}));
  g.parser.feed(add_object(OBJ_TYPE_ELLIPSE, 5, DRAW_OBJ_ID_INVALID));
  EXPECT_EQ(g.scene.tree.order, (std::vector<uint16_t>{DRAW_OBJ_ID_ROOT_SCREEN, 5, 6}));
  EXPECT_EQ(moved.obj_type, OBJ_TYPE_ELLIPSE);
  EXPECT_EQ(moved.color, 0xFF00FF00u);
  EXPECT_EQ(moved.text, "keep");
  // The counts follow the change of type: 5 now counts as ELLIPSE, and the TEXT entry is gone
  // instead of staying at zero.
  EXPECT_EQ(g.scene.tree.obj_counts, (std::map<std::string, int>{{"ELLIPSE", 1}, {"RECT", 1}}));
}

TEST(ObjectCommands, AddPlacesIntoTheOrderTheAnchorNames) {
  Glasses g;
  g.add(OBJ_TYPE_RECT, 5, DRAW_OBJ_ID_INVALID);
  g.add(OBJ_TYPE_RECT, 6, DRAW_OBJ_ID_INVALID);
  g.add(OBJ_TYPE_RECT, 7, DRAW_OBJ_ID_ALL);
  g.add(OBJ_TYPE_RECT, 9, DRAW_OBJ_ID_ROOT_OFFSCREEN_1);
  g.add(OBJ_TYPE_RECT, 10, 9);
  g.add(OBJ_TYPE_CLIP, 11, 0x1234);  // an unknown anchor: front-most
  // Step by step: 5 is added, 6 goes in directly after the root and so ahead of it, 7 goes to the
  // end, and 11 goes to the end after that. 9 and 10 never enter this list.
  EXPECT_EQ(g.scene.tree.order, (std::vector<uint16_t>{DRAW_OBJ_ID_ROOT_SCREEN, 6, 5, 7, 11}));
  EXPECT_EQ(g.scene.tree.offscreen_orders.at(DRAW_OBJ_ID_ROOT_OFFSCREEN_1),
            (std::vector<uint16_t>{DRAW_OBJ_ID_ROOT_OFFSCREEN_1, 9, 10}));
  // 10 named object 9 as its anchor and not a root, so its root has to be taken over from 9.
  EXPECT_EQ(g.scene.tree.obj_root.at(10), DRAW_OBJ_ID_ROOT_OFFSCREEN_1);
}

TEST(ObjectCommands, RemoveTakesAnObjectARootOrEverything) {
  Glasses g;
  g.add(OBJ_TYPE_RECT, 5);
  g.add(OBJ_TYPE_TEXT, 6);
  g.add(OBJ_TYPE_RECT, 9, DRAW_OBJ_ID_ROOT_OFFSCREEN_0);
  g.parser.feed(remove_object(5));
  EXPECT_FALSE(g.scene.tree.objects.contains(5));
  EXPECT_EQ(g.scene.tree.obj_counts, (std::map<std::string, int>{{"RECT", 1}, {"TEXT", 1}}));

  // Removing a root clears the objects under it but leaves the root's own id as the first entry of
  // its list. Object 9 hangs under another root and is not touched.
  g.parser.feed(remove_object(DRAW_OBJ_ID_ROOT_SCREEN));
  EXPECT_EQ(g.scene.tree.order, (std::vector<uint16_t>{DRAW_OBJ_ID_ROOT_SCREEN}));
  EXPECT_TRUE(g.scene.tree.objects.contains(9));

  // This takes the root placeholders as well, so the map ends up empty. The add that follows shows
  // that the screen root is back at the head of the order.
  g.parser.feed(remove_object(DRAW_OBJ_ID_ALL));
  EXPECT_TRUE(g.scene.tree.objects.empty());
  g.add(OBJ_TYPE_RECT, 12);
  EXPECT_EQ(g.scene.tree.order, (std::vector<uint16_t>{DRAW_OBJ_ID_ROOT_SCREEN, 12}));
}

// The stored colour changes at once; only the displayed colour lags behind. The hold needs an
// unfilled ellipse, a warm old colour, a new colour that is not warm, and an old colour set
// recently enough.
TEST(ObjectCommands, WarmRingFlashStaysVisibleBriefly) {
  constexpr uint32_t RED = 0xFFFF0000;
  constexpr uint32_t GREEN = 0xFF00FF00;
  struct Case {
    const char* name;
    int type;
    uint32_t from, to;
    double age;
    bool held;
  };
  const std::vector<Case> cases = {
      {"red ring turned green after 0.1 s", OBJ_TYPE_ELLIPSE, RED, GREEN, 0.1, true},
      {"orange at half alpha is still warm", OBJ_TYPE_ELLIPSE, 0x80FF9800, GREEN, 0.2, true},
      {"after 0.5 s", OBJ_TYPE_ELLIPSE, RED, GREEN, 0.5, false},
      {"warm to warm", OBJ_TYPE_ELLIPSE, RED, 0xFFF44336, 0.1, false},
      {"filled ellipse", OBJ_TYPE_ELLIPSE_FILLED, RED, GREEN, 0.1, false},
      {"rectangle", OBJ_TYPE_RECT, RED, GREEN, 0.1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Glasses g;
    DrawObject& o = g.add(c.type);
    g.parser.feed(set_color(ID, c.from));
    // Moving the stamp into the past stands in for waiting, so the test needs no sleep.
    o.color_set_at -= c.age;
    const double warm_set_at = o.color_set_at;
    g.parser.feed(set_color(ID, c.to));
    EXPECT_EQ(o.color, c.to);
    EXPECT_EQ(o.visual_color.has_value(), c.held);
    if (c.held) {
      // The hold is counted from when the warm colour was set, not from when green arrives. A ring
      // that was red for 0.1 s therefore stays red only for the rest of the window, and after 0.5
      // s nothing is left to hold.
      EXPECT_EQ(o.visual_color_until, warm_set_at + _HALO_MIN_WARM_RING_VISUAL_S);
      // The two times lie on either side of the limit, so the hold must end between 0.34 s and
      // 0.36 s after the warm colour was set.
      EXPECT_EQ(o.display_color(warm_set_at + 0.34), c.from);
      EXPECT_EQ(o.display_color(warm_set_at + 0.36), c.to);
    }
  }
}

// Writing the field directly leaves no time of setting, so there is no age to measure and the new
// colour has to show at once.
TEST(ObjectCommands, WarmRingWithoutARecordedSettingTimeIsNotHeld) {
  Glasses g;
  DrawObject& o = g.add(OBJ_TYPE_ELLIPSE);
  o.color = 0xFFFF0000;  // warm, but never set by a command
  g.parser.feed(set_color(ID, 0xFF00FF00));
  EXPECT_FALSE(o.visual_color);
}

TEST(ObjectCommands, TextIsDecodedWithReplacementCharacters) {
  // The UTF-8 bytes of U+FFFD, the replacement character.
  const std::string R = "\xEF\xBF\xBD";
  // A sequence that starts validly and then breaks off gives one replacement for all the bytes
  // read so far, and the byte that broke it is read again: F0 9F 98 followed by x gives one
  // replacement and the x. Where the second byte is already not allowed after the first, as in E0
  // 80 80, each byte gives its own.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"h\xC3\xA9llo \xF0\x9F\x98\x80", "h\xC3\xA9llo \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + R + "b"},
      {"a\xC3(b", "a" + R + "(b"},
      {"end\xE2\x82", "end" + R},
      {"\xE0\x80\x80", R + R + R},  // overlong form
      {"\xED\xA0\x80", R + R + R},  // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
      {"\xF0\x9F\x98x", R + "x"},
  };
  for (const auto& [sent, stored] : cases) {
    SCOPED_TRACE(stored);
    Glasses g;
    g.add(OBJ_TYPE_TEXT);
    g.parser.feed(set_text(ID, 0, 1, 0, sent));
    EXPECT_EQ(g.scene.tree.objects.at(ID).text, stored);
  }
}

TEST(ObjectCommands, PointsLayoutFollowsWhatFitsAndWhatComesNext) {
  // Layout A has a one-byte count at offset 3 and points from offset 4. The count is 2 and 0x0100
  // is 256 sixteenths, so the first x is 16. Layout B would take the count from offsets 4 and 5,
  // here 256, and need 6 + 256 * 4 = 1030 bytes.
  const Bytes layout_a = concat({Bytes{OUT_OPCODE_SET_OBJECT_POINTS, ID, 0, 2, 0x00, 0x01, 0x10, 0x00, 0x20, 0x00,
                                       0x30, 0x00},
                                 PROBE});
  // Layout B has a 16-bit count at offset 4 and points from offset 6, here two of them. Read as
  // layout A, the 0xFF would mean 255 points, or 4 + 255 * 4 = 1024 bytes, which the stream does
  // not hold.
  const Bytes layout_b = concat({Bytes{OUT_OPCODE_SET_OBJECT_POINTS, ID, 0, 0xFF, 0x02, 0x00, 0x10, 0x00, 0x20, 0x00,
                                       0x30, 0x00, 0x40, 0x00},
                                 PROBE});
  // Both fit and both are followed by an opcode: the short reading wins, and what B would
  // have read as twelve point bytes runs as an ENABLE_DEVICE, a SET_XY and a REMOVE_OBJECT.
  const Bytes both = concat({Bytes{OUT_OPCODE_SET_OBJECT_POINTS, ID, 0, 0x00, OUT_OPCODE_ENABLE_DEVICE, 0x00, 0x00,
                                   0x00},
                             PROBE, remove_object(MISSING), set_pen(ID, 1, 1, 1)});
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<Point2> points;
    size_t replies;
  };
  const std::vector<Case> cases = {
      {"B would need 1030 bytes", layout_a, {{16.0, 1.0}, {2.0, 3.0}}, 0},
      {"A would need 1024 bytes", layout_b, {{1.0, 2.0}, {3.0, 4.0}}, 0},
      {"both fit", both, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Glasses g;
    g.add(OBJ_TYPE_PATH);
    g.parser.feed(c.stream);
    const DrawObject& o = g.scene.tree.objects.at(ID);
    ASSERT_TRUE(o.points);
    ASSERT_EQ(o.points->size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_EQ((*o.points)[i].x, c.points[i].x);
      EXPECT_EQ((*o.points)[i].y, c.points[i].y);
    }
    // x is 3 only if PROBE ran as a command. Had the longer layout been chosen in the last case,
    // its bytes would have been taken as points.
    EXPECT_EQ(o.x, 3.0);
    EXPECT_EQ(g.parser.replies.size(), c.replies);
    EXPECT_EQ(g.scene._dbg.pending_buf_len, 0);
  }
}

TEST(ObjectCommands, UserTextureBindsOffscreenBuffersAndIsAcknowledged) {
  Glasses g;
  // The capture has to exist before the feed, since the log line is looked up after it.
  test::LogCapture logs(g.scene.log);
  g.parser.feed(user_texture(12, 0x03, 2, 320, 200));
  const UserTexture& t = g.scene.user_textures.at(12);
  EXPECT_EQ(std::tie(t.slot, t.target, t.w, t.h, t.transparent, t.double_buffer),
            std::make_tuple(12, 2, 320, 200, true, true));
  ASSERT_EQ(g.parser.replies.size(), 1u);
  // The slot number 12 serves as the id in the acknowledgement.
  EXPECT_EQ(std::get<Bytes>(g.parser.replies[0]), make_in_status_ack(OUT_OPCODE_USER_TEXTURE, ERROR_OK, 12, 47));
  const auto lines = logs.lines();
  EXPECT_NE(std::ranges::find(lines, "🧵 DRAW: USER_TEXTURE slot=12 flags=0x03 target=2 w=320 h=200"), lines.end());

  g.parser.replies.clear();
  // SLOT_INVALID as the target removes the binding, and this is acknowledged in the same way as
  // making one.
  g.parser.feed(user_texture(12, 0, SLOT_INVALID, 320, 200));
  EXPECT_FALSE(g.scene.user_textures.contains(12));
  ASSERT_EQ(g.parser.replies.size(), 1u);
  EXPECT_EQ(std::get<Bytes>(g.parser.replies[0]), make_in_status_ack(OUT_OPCODE_USER_TEXTURE, ERROR_OK, 12, 47));
}

TEST(ObjectCommands, ReplayedUserTextureBindsWithoutAcknowledgement) {
  Glasses g;
  // A replay changes the scene like a live feed does, but must not queue an acknowledgement.
  ASSERT_TRUE(g.parser.replay_command(user_texture(3, 0x01, 0, 64, 64)));
  EXPECT_TRUE(g.scene.user_textures.at(3).transparent);
  EXPECT_TRUE(g.parser.replies.empty());
}

TEST(ObjectCommands, ObjectScreenIsConsumedAndIgnored) {
  Glasses g;
  g.add(OBJ_TYPE_TEXT);
  // The 3 is the length of the text after it, so the parser has to skip the three letters too
  // before it reaches PROBE.
  g.parser.feed(concat({Bytes{OUT_OPCODE_SET_OBJECT_SCREEN, ID, 0, 1, 3, 'a', 'b', 'c'}, PROBE}));
  EXPECT_EQ(g.scene.tree.objects.at(ID).x, 3.0);
  // The letters must not end up as the object's text, even though it is a text object.
  EXPECT_FALSE(g.scene.tree.objects.at(ID).text);
  EXPECT_TRUE(g.parser.replies.empty());
}

}  // namespace
}  // namespace ostrelws
