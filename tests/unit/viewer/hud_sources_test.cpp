// The HUD picture of a live scene: the document as a page receives it, drawn with the
// pictures the /text and /texture functions serve, for every source of a texture (a
// cached image with its upload trailer, a packed PNG, a video slot's decoded frame, an
// offscreen buffer bound to a user texture) and for text in a stock font.
#include <gtest/gtest.h>

#include "clip_fixture.h"
#include "codecs/png_codec.h"
#include "codecs/video_decoders.h"
#include "png_fixtures.h"
#include "render/render_scene.h"
#include "snapshot_test_util.h"
#include "viewer/hud_sources.h"

namespace ostrelws {
namespace {

using Rgb = std::array<int, 3>;

Rgb at(const RgbaImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.w + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A one-row 16-bit grey PNG whose samples are RGB565 colours, marked as packed.
std::string packed_red_blue() {
  cv::Mat row(1, 2, CV_16U);
  row.at<uint16_t>(0, 0) = 0x00F8;
  row.at<uint16_t>(0, 1) = 0x1F00;
  return test::insert_chunk(test::encode_with_opencv(row), "IHDR", "edDX");
}

DrawObject& box(Scene& scene, uint16_t id, double x, int slot, uint16_t after = DRAW_OBJ_ID_ALL) {
  DrawObject& obj = test::add_object(scene, id, OBJ_TYPE_RECT_FILLED, after);
  obj.x = x;
  obj.y = 0;
  obj.w = 40;
  obj.h = 40;
  obj.texture_slot = slot;
  return obj;
}

RgbaImage hud_of(AppState& app) {
  TexturePictures pictures;
  HudMemo memo;
  const auto text = _snapshot_to_json_text(*_scene_snapshot(app, "127.0.0.1", 8765));
  return render::render_scene(render::parse_scene_document(text), hud_sources(app.scene, app.video_decoders, pictures, memo));
}

TEST(HudSources, TexturesOfEverySourceAndText) {
  AppState app;
  Scene& scene = app.scene;
  const std::array<uint8_t, 4> red{255, 0, 0, 255};
  scene.textures.bind(20, bytes_of(encode_png_rgba(red.data(), 1, 1) + "CRC!"));
  box(scene, 1, 0, 20);
  scene.textures.bind(21, bytes_of(packed_red_blue() + "CRC!"));
  box(scene, 2, 50, 21);
  // Buffer 0 holds a green square on black, shown on slot 23.
  scene.set_user_texture(23, 0, 0, 20, 20);
  DrawObject& square = test::add_object(scene, 30, OBJ_TYPE_RECT_FILLED, DRAW_OBJ_ID_ROOT_OFFSCREEN_0);
  square.w = 10;
  square.h = 20;
  square.color = 0xFF00FF00u;
  box(scene, 3, 100, 23);
  DrawObject& label = test::add_object(scene, 4, OBJ_TYPE_TEXT);
  label.x = 200;
  label.y = 0;
  label.text = "HHHH";
  label.color = 0xFFFF0000u;
  ASSERT_TRUE(scene.fonts.bound(0) != nullptr) << "the stock fonts are found beside the program";

  const RgbaImage hud = hud_of(app);
  EXPECT_EQ(at(hud, 20, 20), (Rgb{255, 0, 0})) << "a cached image, its upload trailer dropped";
  EXPECT_EQ(at(hud, 60, 20), (Rgb{255, 0, 0})) << "a packed PNG, unpacked: its first colour";
  EXPECT_EQ(at(hud, 80, 20), (Rgb{0, 0, 255})) << "and its second";
  EXPECT_EQ(at(hud, 110, 20), (Rgb{0, 255, 0})) << "an offscreen buffer's square";
  EXPECT_EQ(at(hud, 130, 20), (Rgb{0, 0, 0})) << "and its black ground";
  int red_text = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 200; x < 300; ++x) red_text += at(hud, x, y)[0] > 200;
  }
  EXPECT_GT(red_text, 40) << "text drawn with the stock font";

  // A static slot whose picture changed: the document's new URL shows the new picture.
  const std::array<uint8_t, 4> blue{0, 0, 255, 255};
  scene.textures.bind(20, bytes_of(encode_png_rgba(blue.data(), 1, 1) + "CRC!"));
  app.snapshot.last_snapshot.reset();
  EXPECT_EQ(at(hud_of(app), 20, 20), (Rgb{0, 0, 255}));
}

TEST(HudSources, AVideoSlotShowsItsNewestDecodedFrame) {
  SKIP_WITHOUT_FFMPEG();
  const auto& clip = test::shared_clip();
  AppState app;
  const int slot = 22;
  app.scene.textures.set_video(slot, true);
  app.scene.textures.bind(slot, clip.nal_units.back());
  app.scene.videos.slot(slot).seq = static_cast<int64_t>(clip.nal_units.size());
  for (const Bytes& nal : clip.nal_units) app.video_decoders.feed(slot, nal);
  app.video_decoders.wait_idle();
  DrawObject& screen = box(app.scene, 1, 0, slot);
  screen.w = 320;
  screen.h = 192;

  const RgbaImage hud = hud_of(app);
  ASSERT_TRUE(app.scene.videos.slot(slot).decoded_png.has_value());
  const Bytes& png = *app.scene.videos.slot(slot).decoded_png;
  const RgbaImage frame = decode_rgba(std::string(png.begin(), png.end()));
  ASSERT_EQ(frame.w, 320);
  for (const auto& [x, y] : {std::pair{10, 10}, {160, 96}, {300, 180}}) {
    const std::size_t i = (static_cast<std::size_t>(y) * frame.w + x) * 4;
    EXPECT_EQ(at(hud, x, y), (Rgb{frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2]})) << x << ", " << y;
  }
  EXPECT_LT(test::mean_abs_diff(test::png_as_rgb(std::string(png.begin(), png.end())), clip.rgb_frames.back()), 2.0)
      << "the newest frame of the clip";
  app.video_decoders.stop(slot);
  app.video_decoders.wait_idle();
}

}  // namespace
}  // namespace ostrelws
