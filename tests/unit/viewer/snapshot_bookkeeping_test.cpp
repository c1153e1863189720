/*
 * Builds snapshot documents from small scenes and checks what the app remembers from one build to
 * the next: the last document, the time of the last panel rebuild, and the counters for held and
 * lock-missed builds. The order of steps inside a test matters, because an early build stores the
 * document that a later one is compared with or falls back on. The cases are a scene that suddenly
 * empties, panels reused until they are due, and a scene lock held by another thread. Documents
 * are checked as the page would parse them, and the closing counter checks take app.snapshot.mutex
 * first.
 */
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "snapshot_test_util.h"

namespace ostrelws {
namespace {

using nlohmann::ordered_json;

// Each object goes in front of the earlier ones, so the ids come out of a build in the order
// given: {5, 6, 7} reads back as [5,6,7].
void add_rects(Scene& scene, std::initializer_list<uint16_t> ids) {
  for (uint16_t id : ids) test::add_object(scene, id, OBJ_TYPE_RECT);
}

TEST(SnapshotFlickerGuard, HoldsAnEmptiedSceneForThreeBuildsThenShowsIt) {
  AppState app;
  add_rects(app.scene, {5, 6, 7});
  ASSERT_EQ(test::build(app)["order"].size(), 3u);

  // Removing the root empties the whole scene while the stored document still lists three ids,
  // which is the sudden drop that gets held back.
  app.scene.remove(DRAW_OBJ_ID_ROOT_SCREEN);
  for (int held = 1; held <= 3; ++held) {
    SCOPED_TRACE(held);
    app.replay.playback_index = held;
    const ordered_json doc = test::build(app);
    EXPECT_EQ(doc["order"], ordered_json::parse("[5,6,7]"));
    // The held document still carries the live position and counters.
    EXPECT_EQ(doc["playbackIndex"], held);
    // The object counts are live too, so a held document lists three ids in its order beside an
    // empty count.
    EXPECT_EQ(doc["stats"]["objects"], ordered_json::object());
  }
  // The fourth empty build in a row gets through, and the hold count is back at 0 afterwards, so
  // the next drop starts counting afresh.
  EXPECT_EQ(test::build(app)["order"], ordered_json::array());
  std::lock_guard guard(app.snapshot.mutex);
  EXPECT_EQ(app.snapshot._empty_snapshot_count, 0);
  // Five builds ran and two are counted, which fits the first and the last, the two that were not
  // held.
  EXPECT_EQ(app.snapshot._snapshot_diag_count, 2);
}

TEST(SnapshotFlickerGuard, AClearedLastSnapshotShowsTheEmptySceneAtOnce) {
  AppState app;
  add_rects(app.scene, {5, 6});
  test::build(app);
  app.scene.remove(DRAW_OBJ_ID_ROOT_SCREEN);
  app.snapshot.last_snapshot = nullptr;  // what a scene clear does
  EXPECT_EQ(test::build(app)["order"], ordered_json::array());
}

TEST(SnapshotFlickerGuard, AGrowingOrSingleObjectSceneIsNeverHeld) {
  AppState app;
  add_rects(app.scene, {5});
  test::build(app);
  app.scene.remove(5);
  EXPECT_EQ(test::build(app)["order"], ordered_json::array());  // the stored one had only one id
  // Going from no ids to two is growth, so the new scene shows on its first build.
  add_rects(app.scene, {8, 9});
  EXPECT_EQ(test::build(app)["order"], ordered_json::parse("[8,9]"));
}

TEST(SnapshotPanels, RebuiltOnlyWhenDueWhileAnimatorsAlwaysAre) {
  AppState app;
  Scene& scene = app.scene;
  scene.images.slots[3] = Bytes(10);
  test::build(app);

  // Both changes come after the first build, so reused and fresh panels can be told apart: slot 4
  // must stay out while the animator already shows.
  scene.images.slots[4] = Bytes(20);
  scene.animators.insert_or_assign(1, Animator{.object_id = 5, .animator_id = 1, .delta = 0.12345, .limit = 7.26});
  app.snapshot.last_snapshot_ts = 1e12;  // the last rebuild is recent
  ordered_json doc = test::build(app);
  EXPECT_EQ(doc["images"], ordered_json::parse(R"([{"slot":3,"size":10,"type":"cached"}])"));
  // The numbers are shortened for the page: delta keeps three decimals (0.12345 gives 0.123) and
  // limit keeps one (7.26 gives 7.3).
  EXPECT_EQ(doc["animators"], ordered_json::parse(R"([{"id":1,"obj":5,"type":0,"delta":0.123,"limit":7.3,
                                                        "flags":0,"direction":1,"steps_left":null}])"));

  // A time far in the past makes the rebuild due whatever the clock reads, so slot 4 now joins
  // slot 3.
  app.snapshot.last_snapshot_ts = -1e12;
  doc = test::build(app);
  EXPECT_EQ(doc["images"].size(), 2u);
}

TEST(SnapshotPanels, ListCachesActiveAssetsAndNewestUploads) {
  AppState app;
  Scene& scene = app.scene;
  scene.images.slots[3] = Bytes(10);
  scene.images.np = Bytes(7);
  scene.textures.show(12, {.bytes = Bytes(100), .digest = "0123456789abcdef", .mime = "image/png"});
  scene.textures.show(13, {.bytes = Bytes(50)});  // no digest
  scene.textures.show(14, {.bytes = Bytes(60)});  // active but unused
  scene.set_user_texture(20, 0, 1, 8, 8);
  scene.fonts.slots[2] = Bytes(30);
  scene.fonts.active[2] = Bytes(31);
  scene.fonts.labels[2] = std::string(40, 'a') + ".sif2";
  for (uint16_t id : {5, 6, 7}) test::add_object(scene, id, OBJ_TYPE_RECT);
  scene.tree.objects[5].texture_slot = 12;
  scene.tree.objects[5].font_slot = 2;
  scene.tree.objects[6].texture_slot = 13;
  scene.tree.objects[7].texture_slot = 20;
  // The times are distinct but do not follow slot order: slot 4 gets 404, slot 5 gets 5 and slot
  // 24 gets 424. Listing by slot or by insertion would therefore fail the ordering check below.
  for (int i = 0; i < 25; ++i) {
    scene.uploads.put({.typ = CACHE_TYPE_IMAGE,
                       .slot = i,
                       .bytes_received = i,
                       .total_bytes = i == 3 ? std::optional<int>(300) : std::nullopt,
                       .updated_at = static_cast<double>(i % 5 * 100 + i)});
  }

  const ordered_json doc = test::build(app);
  // Entries come grouped as cached, np, active, then user. Digests are cut to eight characters,
  // and slot 14 is missing because no object uses it.
  EXPECT_EQ(doc["images"], ordered_json::parse(R"([
      {"slot":3,"size":10,"type":"cached"},
      {"slot":127,"size":7,"type":"np"},
      {"slot":12,"digest":"01234567","size":100,"type":"active"},
      {"slot":13,"digest":"?","size":50,"type":"active"},
      {"slot":20,"digest":"offscrn","size":0,"type":"user"}])"));
  const ordered_json fonts = doc["fonts"];
  ASSERT_GE(fonts.size(), 2u);
  EXPECT_EQ(fonts[0], ordered_json::parse(R"({"slot":2,"size":30,"type":"cached"})"));
  // The 45-character label is cut to its first 30 characters, which drops the extension as well.
  EXPECT_EQ(fonts.back(), ordered_json::parse(R"({"slot":2,"size":31,"type":"active","param":")" +
                                              std::string(30, 'a') + R"("})"));

  const ordered_json& uploads = doc["uploads"];
  ASSERT_EQ(uploads.size(), 20u);
  const auto updated_at = [&](std::size_t k) {
    const int slot = uploads[k]["slot"].get<int>();
    return slot % 5 * 100 + slot;
  };
  for (std::size_t i = 1; i < uploads.size(); ++i) EXPECT_GT(updated_at(i - 1), updated_at(i));
  EXPECT_EQ(uploads[0]["slot"], 24);
  EXPECT_EQ(uploads[19]["slot"], 1);  // slots 0, 5, 10, 15 and 20 are the oldest
  for (const auto& upload : uploads) {
    EXPECT_EQ(upload["total"], upload["slot"] == 3 ? ordered_json(300) : ordered_json(nullptr));
  }
}

// Holds the scene lock on another thread for the duration of a scope.
class SceneLockHolder {
 public:
  // The constructor returns only once the thread owns the lock, so a build that follows is certain
  // to find it taken.
  explicit SceneLockHolder(Scene& scene) : thread_([this, &scene] {
    std::lock_guard lock(scene.lock);
    locked_.count_down();
    release_.wait();
  }) {
    locked_.wait();
  }
  // The lock guard ends when the thread's function returns, so after the join the scene is free
  // again.
  ~SceneLockHolder() {
    release_.count_down();
    thread_.join();
  }

 private:
  // Both latches must stay declared before the thread: members are initialised in declaration
  // order, and the thread uses them as soon as it starts.
  std::latch locked_{1};
  std::latch release_{1};
  std::thread thread_;
};

TEST(SnapshotLockMiss, WithoutAStoredDocumentAMinimalOneIsSentAndNotStored) {
  AppState app;
  test::add_object(app.scene, 5, OBJ_TYPE_RECT);
  ordered_json doc;
  {
    SceneLockHolder busy(app.scene);
    doc = test::build(app);
  }
  std::vector<std::string> keys;
  for (const auto& [key, value] : doc.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"w", "h", "order", "objects", "viewport", "fwVersion", "stats",
                                            "playbackIndex", "playbackPaused", "playbackNextDelay",
                                            "playbackNextTs", "serverTime", "totalCommands", "images", "fonts",
                                            "animators", "uploads", "videos", "cacheMax"}));
  // Object 5 is in the scene, yet the list is empty because nothing could be read from the scene
  // while it was locked.
  EXPECT_EQ(doc["order"], ordered_json::array());
  EXPECT_EQ(doc["stats"]["frames"], 0);
  std::lock_guard guard(app.snapshot.mutex);
  EXPECT_EQ(app.snapshot._snapshot_lock_misses, 1);
  EXPECT_EQ(app.snapshot.last_snapshot, nullptr);
}

TEST(SnapshotLockMiss, TheStoredDocumentIsRefreshedWithLiveValues) {
  AppState app;
  test::add_object(app.scene, 5, OBJ_TYPE_RECT);
  test::add_object(app.scene, 6, OBJ_TYPE_RECT);
  test::build(app);
  ordered_json doc;
  {
    SceneLockHolder busy(app.scene);
    // These change after the first build, so finding them in the result proves they were read
    // afresh although the scene was locked.
    app.viewer.viewer_mode = true;
    app.replay.playback_index = 4;
    doc = test::build(app);
  }
  EXPECT_EQ(doc["order"], ordered_json::parse("[5,6]"));
  EXPECT_EQ(doc["stats"]["viewerMode"], true);
  EXPECT_EQ(doc["playbackIndex"], 4);
  // The counts stay as stored, since "objects" is not among the stats refreshed without the lock.
  EXPECT_EQ(doc["stats"]["objects"], ordered_json::parse(R"({"RECT":2})"));
  std::lock_guard guard(app.snapshot.mutex);
  EXPECT_EQ(app.snapshot._snapshot_lock_misses, 1);
  // The refreshed values go into the stored document as well, unlike the minimal document of the
  // previous test, which leaves nothing behind.
  EXPECT_EQ((*app.snapshot.last_snapshot)["playbackIndex"], 4);
}

}  // namespace
}  // namespace ostrelws
