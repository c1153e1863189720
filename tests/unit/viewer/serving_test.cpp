// What the page is served: texture bodies, the memo in front of them, asset paths kept
// inside their folder, the release flag, and replay batches applied to the scene.
#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/app_state.h"
#include "codecs/png_codec.h"
#include "parser/stream_parser.h"
#include "phone_commands.h"
#include "replay_log_lines.h"
#include "protocol/vocabulary.h"
#include "temp_cwd.h"
#include "viewer/dashboard_routes.h"
#include "viewer/render_pump.h"
#include "viewer/texture_bytes.h"
#include "viewer/texture_memo.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;

// A real one-pixel PNG, so its type can be recognised from its content.
std::string red_png() {
  const std::array<uint8_t, 4> red{255, 0, 0, 255};
  return encode_png_rgba(red.data(), 1, 1);
}

TEST(TextureBytes, UploadsAndStoppedVideos) {
  const std::string png = red_png();
  // The two leading bytes are all this text shares with a real JPEG, and they are enough for the
  // image/jpeg type.
  const std::string jpeg_like = "\xFF\xD8jpegdata";
  struct Case {
    const char* name;
    TextureSource source;
    TextureBody expected;
  };
  const Case cases[] = {
      {"png upload loses its crc trailer", {png + "CRC!", false, std::nullopt}, {png, "image/png"}},
      {"jpeg upload loses its crc trailer", {jpeg_like + "CRC!", false, std::nullopt}, {jpeg_like, "image/jpeg"}},
      {"other bytes are served as they are", {"abcdefgh", false, std::nullopt}, {"abcdefgh", "application/octet-stream"}},
      {"a stopped video keeps its last frame", {png + "CRC!", false, std::string("frame")}, {"frame", "image/png"}},
      {"an empty slot", {"", false, std::nullopt}, {"", "application/octet-stream"}},
  };
  // The four trailer bytes are cut from recognised images; "abcdefgh" keeps all eight of its
  // bytes. A stored last frame wins over the upload and goes out unchanged as image/png, without
  // its content being examined.
  for (const Case& c : cases) {
    const TextureBody body = texture_bytes(c.source);
    EXPECT_EQ(body.body, c.expected.body) << c.name;
    EXPECT_EQ(body.media_type, c.expected.media_type) << c.name;
  }
}

TEST(TextureMemo, ComputesOncePerKeyAndForgetsTheLeastRecent) {
  TextureMemo memo(2);
  int computed = 0;
  // Makes a callback that counts its own runs. The text is captured by value because the callback
  // runs after this lambda has returned; the counter is captured by reference so that all
  // callbacks share it.
  const auto body = [&computed](std::string text) {
    return [&computed, text] {
      ++computed;
      return TextureBody{text, "image/png"};
    };
  };
  EXPECT_EQ(memo.get(1, "a", body("one")).body, "one");
  // A hit returns the stored body without running the callback, so "changed" never appears.
  EXPECT_EQ(memo.get(1, "a", body("changed")).body, "one");
  memo.get(2, "b", body("two"));
  memo.get(1, "a", body("x"));   // 1/a is now the most recent
  memo.get(3, "c", body("three"));  // evicts 2/b
  // Five calls so far but three computations, one for each distinct key.
  EXPECT_EQ(computed, 3);
  EXPECT_EQ(memo.get(1, "a", body("x")).body, "one");
  // 2/b was evicted, so its callback runs again and brings the count to 4.
  EXPECT_EQ(memo.get(2, "b", body("two again")).body, "two again");
  EXPECT_EQ(computed, 4);
}

TEST(DashboardAssets, PathsStayInsideTheirFolder) {
  test::TempCwd cwd;
  const fs::path root = cwd.dir() / "new-design";
  fs::create_directories(root / "styles");
  std::ofstream(root / "app.js") << "x";
  std::ofstream(root / "styles" / "main.css") << "x";
  std::ofstream(cwd.dir() / "secret.txt") << "x";
  // The link lies inside the folder but its target does not, so comparing path text is not enough:
  // links have to be resolved first.
  fs::create_symlink(cwd.dir() / "secret.txt", root / "leak.txt");
  struct Case {
    const char* relative;
    bool served;
  };
  const Case cases[] = {
      {"app.js", true},          {"styles/main.css", true},  {"styles/../app.js", true},
      {"../secret.txt", false},  {"leak.txt", false},        {"/etc/passwd", false},
      {"styles", false},         {"missing.js", false},      {"", false},
  };
  // An empty path means refused. "styles/../app.js" is served because it resolves to a file inside
  // the root, while a folder, a missing file and an empty name are refused even though none of
  // them leaves it.
  for (const Case& c : cases) EXPECT_EQ(!contained_file(root, c.relative).empty(), c.served) << c.relative;
  // The extension is matched without regard to case.
  EXPECT_EQ(media_type_for("a/b.JS"), "text/javascript");
  EXPECT_EQ(media_type_for("a/b.unknown"), "application/octet-stream");
}

TEST(DashboardPage, ReleaseFlagReplacesTheFirstMarker) {
  // Two markers in a row show that just the first is replaced. A page without a marker comes back
  // unchanged.
  const std::string page = std::string("<head>") + RELEASE_MARKER + RELEASE_MARKER + "</head>";
  EXPECT_EQ(inject_release_flag(page, true),
            std::string("<head><script>window.__SIM_UI_RELEASE__=true;</script>") + RELEASE_MARKER + "</head>");
  EXPECT_EQ(inject_release_flag("<p>plain</p>", false), "<p>plain</p>");
}

TEST(RenderPump, BatchesApplyJoinedOrOneByOneAndResetClearsTheScene) {
  AppState app;
  RenderItem first = RenderBatch{{phone::add_object(6, 1, 0xFFFF), phone::set_xy(1, 10, 20)}, true, 0};
  apply_render_item(app, first, system_clock());
  EXPECT_EQ(app.scene.tree.objects.at(1).x, 10);
  EXPECT_EQ(app.replay.playback_index, 0);

  RenderItem reset = RenderReset{};
  apply_render_item(app, reset, system_clock());
  EXPECT_EQ(app.scene.tree.objects.count(1), 0u);
  EXPECT_EQ(app.replay.playback_index, -1);

  RenderItem empty = RenderBatch{{Bytes{}}, true, 7};
  apply_render_item(app, empty, system_clock());
  EXPECT_EQ(app.replay.playback_index, 7);
}

// A seek longer than a round of the pump leaves the scene half built between rounds: the
// pages must see it seeking until the last piece is in, and never stay seeking when the
// rest of the seek is dropped.
TEST(RenderPump, ASeekShowsAsSeekingUntilItsLastPieceOrUntilItsRestIsDropped) {
  AppState app;
  constexpr int PACKETS = 2 * RENDER_PUMP_ITEMS_PER_ROUND + 20;
  std::vector<std::string> lines{test::log_line(1.0, phone::add_object(6, 1, 0xFFFF), 0)};
  for (int i = 1; i < PACKETS; ++i) lines.push_back(test::log_line(1.0 + i, phone::set_xy(1, i, 0), i));
  ReplayManager& manager = app.replay.replay_manager;
  manager.install(test::parse_lines(lines));
  const auto seeking = [&app] {
    std::lock_guard lock(app.scene.lock);
    return app.scene.is_seeking.load();
  };

  manager.seek(PACKETS - 1);
  EXPECT_EQ(apply_render_round(app, system_clock()), RENDER_PUMP_ITEMS_PER_ROUND);  // the timeline and the first pieces
  EXPECT_TRUE(seeking());
  EXPECT_EQ(apply_render_round(app, system_clock()), RENDER_PUMP_ITEMS_PER_ROUND);
  EXPECT_TRUE(seeking());
  EXPECT_EQ(apply_render_round(app, system_clock()), 21);
  EXPECT_FALSE(seeking());
  EXPECT_EQ(app.scene.tree.objects.at(1).x, PACKETS - 1);

  // Back to the start: the timeline, a reset and one drawn piece, never seeking.
  manager.seek(0);
  EXPECT_EQ(apply_render_round(app, system_clock()), 3);
  EXPECT_FALSE(seeking());

  for (const bool closed : {false, true}) {
    manager.seek(PACKETS - 1);
    apply_render_round(app, system_clock());
    ASSERT_TRUE(seeking());
    if (closed) {
      manager.close();
    } else {
      manager.seek(PACKETS - 1);  // already there: the rest is dropped and nothing queued
    }
    while (apply_render_round(app, system_clock()) > 0) {
    }
    EXPECT_FALSE(seeking()) << (closed ? "closed" : "seek to the same step");
    manager.install(test::parse_lines(lines));
    while (apply_render_round(app, system_clock()) > 0) {
    }
  }
}

// Nobody answers a replay: what the parser queues for a phone must not pile up over a long log.
TEST(RenderPump, RepliesOfReplayedCommandsAreDropped) {
  AppState app;
  for (int64_t i = 0; i < 50; ++i) {
    RenderItem batch = RenderBatch{{phone::enable_device(DEV_TYPE_CAMERA, 1, 0), phone::enable_device(DEV_TYPE_SPEAKER, 1, 0)},
                                   true, i};
    apply_render_item(app, batch, system_clock());
    ASSERT_TRUE(app.replay.playback_parser->replies.empty()) << "after batch " << i;
  }
  EXPECT_TRUE(app.scene.device.enabled_devices.contains(DEV_TYPE_CAMERA));
}

}  // namespace
}  // namespace ostrelws
