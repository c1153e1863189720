/*
 * Checks the content of one snapshot document: which keys it has and in what order, which objects
 * it lists, and how colours, unusual numbers, offscreen buffers and texture addresses appear in
 * it. Each case fills a fresh AppState, builds it once and inspects the parsed result. The key
 * lists are compared as sequences, so adding, dropping or moving a key in the document means
 * changing the matching list here. On-screen objects and objects inside offscreen buffers have
 * different records, and each kind has its own list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "snapshot_test_util.h"
#include "viewer/snapshot_text.h"

namespace ostrelws {
namespace {

using nlohmann::ordered_json;

// ordered_json iterates in insertion order, so comparing the result checks the position of the
// keys as well as their presence. A plain nlohmann::json would sort them and lose that.
std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(SceneSnapshot, EmptySceneListsNothingAndKeepsThePageKeyOrder) {
  AppState app;
  const ordered_json doc = test::build(app);

  EXPECT_EQ(keys_of(doc),
            (std::vector<std::string>{"w", "h", "order", "objects", "viewport", "simulatorVersion", "connectIp",
                                      "fwVersion", "stats", "eyeGaze", "images", "fonts", "animators", "uploads",
                                      "videos", "cacheMax", "vp_matrix", "sim_quat", "offscreenOrders", "userTextures",
                                      "playbackIndex", "playbackPaused", "playbackNextDelay", "playbackNextTs",
                                      "serverTime", "totalCommands", "linkProfile"}));
  EXPECT_EQ(keys_of(doc["stats"]),
            (std::vector<std::string>{
                "connected", "frames", "objects", "brightness", "ambientLux", "autoBrightnessEnabled",
                "autoBrightnessGain", "battery", "batteryCharging", "poweredOn", "displayOn", "cameraPreviewTs",
                "micLevel", "micGain", "micEnabled", "speakerEnabled", "speakerLevel", "speakerVolume", "echoMode",
                "aecDelayMs", "aecStrength", "cameraEnabled", "quatEnabled", "eyeTrackerEnabled", "clippingEnabled",
                "isRecording", "viewerMode", "cameraBgActive", "cameraBgSeq", "headQuat"}));
  EXPECT_EQ(doc["w"], 640);
  EXPECT_EQ(doc["h"], 400);
  // Empty lists must arrive as [] and {} rather than null, so the page can walk them without a
  // special case.
  EXPECT_EQ(doc["order"], ordered_json::array());
  EXPECT_EQ(doc["objects"], ordered_json::object());
  EXPECT_EQ(doc["viewport"], ordered_json::parse(R"({"x":0.0,"y":0.0,"w":640.0,"h":400.0})"));
  EXPECT_EQ(doc["simulatorVersion"], "0.2.0");
  EXPECT_EQ(doc["fwVersion"], "47");
  EXPECT_EQ(doc["cacheMax"], 49136);
  EXPECT_EQ(doc["vp_matrix"].size(), 16u);
  EXPECT_EQ(doc["sim_quat"], ordered_json::parse("[0.0,0.0,0.0,1.0]"));
  EXPECT_EQ(doc["playbackIndex"], -1);
  EXPECT_EQ(doc["playbackPaused"], true);
  EXPECT_EQ(doc["stats"]["objects"], ordered_json::object());
  EXPECT_EQ(doc["stats"]["echoMode"], "off");
}

TEST(SceneSnapshot, ListsOnScreenObjectsBackToFrontWithoutTheRoot) {
  AppState app;
  // DRAW_OBJ_ID_INVALID puts an object at the back and the default puts it in front. Thus 5 goes
  // in, 6 lands behind it and 7 in front of both, giving [6,5,7].
  test::add_object(app.scene, 5, OBJ_TYPE_RECT, DRAW_OBJ_ID_INVALID);
  test::add_object(app.scene, 6, OBJ_TYPE_TEXT, DRAW_OBJ_ID_INVALID);
  test::add_object(app.scene, 7, OBJ_TYPE_RECT);
  app.scene.tree.order.push_back(99);  // an id without an object is skipped

  const ordered_json doc = test::build(app);
  EXPECT_EQ(doc["order"], ordered_json::parse("[6,5,7]"));
  // The records follow drawing order too, not the numeric order of their ids.
  EXPECT_EQ(keys_of(doc["objects"]), (std::vector<std::string>{"6", "5", "7"}));
  EXPECT_EQ(doc["stats"]["objects"], ordered_json::parse(R"({"RECT":2,"TEXT":1})"));
  // This object has no texture, so neither "textureUrl" nor "sprite" is among its keys.
  EXPECT_EQ(keys_of(doc["objects"]["5"]),
            (std::vector<std::string>{"id", "type", "x", "y", "w", "h", "color", "penSize", "penShape",
                                      "lineStyle", "rx", "ry", "a0", "a1", "points", "text", "mat3",
                                      "modelMatrix", "noViewMat", "vec", "vecType", "spriteSize", "projectedVec",
                                      "projectedBillboard", "vertices3d", "indices3d", "uvs3d", "lightSourceId",
                                      "textureSlot", "textureFlags", "isVideoTexture", "fontSlot", "textScale",
                                      "textAlign"}));
}

TEST(SceneSnapshot, ShowsTheHeldWarmRingColourOnScreen) {
  AppState app;
  DrawObject& obj = test::add_object(app.scene, 5, OBJ_TYPE_RECT);
  obj.color = 0xFF112233;
  obj.visual_color = 0xFFFF0000;
  // An end time this far ahead keeps the hold active for any clock reading during the test, so the
  // held colour replaces obj.color.
  obj.visual_color_until = 1e12;
  EXPECT_EQ(test::build(app)["objects"]["5"]["color"], 0xFFFF0000u);
}

TEST(SceneSnapshot, NonFiniteFieldsReachThePageAsZero) {
  AppState app;
  DrawObject& obj = test::add_object(app.scene, 5, OBJ_TYPE_RECT);
  // The three bad values sit at different depths: directly in the record, inside an array and
  // inside a nested object. Cleaning only the top level would not pass.
  obj.x = std::numeric_limits<double>::quiet_NaN();
  obj.mat3x3 = std::array<double, 9>{1, 0, std::numeric_limits<double>::infinity(), 0, 1, 0, 0, 0, 1};
  obj.grad = Gradient{.size = -std::numeric_limits<double>::infinity(), .color2 = 0, .flags = 0, .angle = 0};

  // The raw text is needed here rather than test::build, because the search at the end looks at
  // the characters themselves.
  const std::string text = _snapshot_to_json_text(*_scene_snapshot(app, "hud.test", 8765));
  const auto parsed = nlohmann::json::parse(text);  // a strict parser accepts it
  const auto& record = parsed["objects"]["5"];
  EXPECT_EQ(record["x"], 0.0);
  // JSON equality treats 0 and 0.0 as the same number, so the type needs a check of its own.
  EXPECT_TRUE(record["x"].is_number_float());
  EXPECT_EQ(record["mat3"][2], 0.0);
  EXPECT_EQ(record["grad"]["size"], 0.0);
  EXPECT_EQ(text.find("NaN"), std::string::npos);
}

TEST(SceneSnapshot, OffscreenBufferObjectsComeAfterTheScreenWithTheirOwnRecord) {
  AppState app;
  Scene& scene = app.scene;
  // Slot 9 is tied to offscreen buffer 2, which is what brings object 40, drawn into that buffer,
  // into the document.
  scene.set_user_texture(9, 0, 2, 64, 32);
  DrawObject& inner = test::add_object(scene, 40, OBJ_TYPE_RECT_FILLED, DRAW_OBJ_ID_ROOT_OFFSCREEN_2);
  inner.color = 0xFF00FF00;
  inner.visual_color = 0xFFFFFFFF;
  inner.visual_color_until = 1e12;
  test::add_object(scene, 41, OBJ_TYPE_RECT, DRAW_OBJ_ID_ROOT_OFFSCREEN_0);  // buffer without a user texture
  DrawObject& user = test::add_object(scene, 5, OBJ_TYPE_RECT);
  user.texture_slot = 9;

  const ordered_json doc = test::build(app);
  EXPECT_EQ(doc["order"], ordered_json::parse("[5]"));
  // Object 40 was added first but comes after 5, since screen objects are written before buffer
  // objects. Object 41 is left out altogether because no user texture shows its buffer.
  EXPECT_EQ(keys_of(doc["objects"]), (std::vector<std::string>{"5", "40"}));
  // A buffer's list starts with its own root id, unlike the screen's "order", which leaves the
  // root out.
  EXPECT_EQ(doc["offscreenOrders"], ordered_json::parse(R"({"2":[65523,40]})"));
  EXPECT_EQ(doc["userTextures"],
            ordered_json::parse(R"({"9":{"slot":9,"target":2,"w":64,"h":32,"transparent":false}})"));
  // A user texture is drawn from its buffer's objects, so there is no address to fetch: the key is
  // present and null.
  EXPECT_TRUE(doc["objects"]["5"]["textureUrl"].is_null());

  const auto& record = doc["objects"]["40"];
  EXPECT_EQ(keys_of(record),
            (std::vector<std::string>{"id", "type", "x", "y", "w", "h", "color", "penSize", "penShape",
                                      "lineStyle", "rx", "ry", "a0", "a1", "points", "text", "mat3", "vec",
                                      "spriteSize", "textureSlot", "textureFlags", "fontSlot", "textScale",
                                      "textAlign"}));
  EXPECT_EQ(record["color"], 0xFF00FF00u);  // stored colour, not the held one
}

// One kind of texture slot and what the record should then hold. The url may be null, which still
// means that the key is present.
struct TextureCase {
  const char* name;
  bool video;
  int64_t seq;
  bool digest;
  int user_target;  // -1: no user texture
  ordered_json url;
  // Whether the record carries "sprite". This is not the same as having an address: a video slot
  // without a picture or digest has a null url and still keeps its sprite.
  bool sprite_key;
};

TEST(SceneSnapshot, TextureUrlFollowsTheKindOfSlot) {
  const char* digest_url = "http://hud.test:8765/texture/12/0123456789abcdef";
  // The video sequence number is written in hexadecimal after a "v", so 26 becomes v1a. A sequence
  // of 0 gives no video address and the digest is used if there is one. A user texture wins over a
  // digest.
  const TextureCase cases[] = {
      {"plain slot with digest", false, 0, true, -1, digest_url, true},
      {"plain slot without digest", false, 0, false, -1, nullptr, false},
      {"video slot seq 26", true, 26, true, -1, "http://hud.test:8765/texture/12/v1a", true},
      {"video slot seq 0 falls back to digest", true, 0, true, -1, digest_url, true},
      {"video slot seq 0 without digest", true, 0, false, -1, nullptr, true},
      {"user texture attached to buffer 2", false, 0, true, 2, nullptr, true},
  };
  for (const TextureCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppState app;
    Scene& scene = app.scene;
    DrawObject& obj = test::add_object(scene, 5, OBJ_TYPE_RECT);
    obj.texture_slot = 12;
    obj.sprite = std::array<uint16_t, 4>{1, 2, 30, 40};
    // Only the digest and type are given, without bytes, since the address is made from the slot
    // and digest alone.
    if (c.digest) scene.textures.show(12, {.digest = "0123456789abcdef", .mime = "image/png"});
    if (c.video) {
      scene.textures.set_video(12, true);
      scene.videos.slot(12).seq = c.seq;
    }
    if (c.user_target >= 0) scene.set_user_texture(12, 0, c.user_target, 16, 16);
    test::add_object(scene, 6, OBJ_TYPE_RECT);  // untextured

    const ordered_json doc = test::build(app);
    const auto& record = doc["objects"]["5"];
    EXPECT_EQ(record["textureUrl"], c.url);
    EXPECT_EQ(record.contains("sprite"), c.sprite_key);
    if (c.sprite_key) {
      EXPECT_EQ(record["sprite"], ordered_json::parse("[1,2,30,40]"));
    }
    EXPECT_EQ(record["isVideoTexture"], c.video);
    // An untextured object lacks the key entirely, which differs from the null of a textured
    // object without an address.
    EXPECT_FALSE(doc["objects"]["6"].contains("textureUrl"));
    EXPECT_FALSE(doc["objects"]["6"].contains("sprite"));
    if (c.user_target >= 0) {
      // Nothing is drawn into buffer 2 here, yet it is listed with its root: 65521 + 2 = 65523.
      EXPECT_EQ(doc["offscreenOrders"][std::to_string(c.user_target)][0], 65521 + c.user_target);
    }
  }
}

}  // namespace
}  // namespace ostrelws
