// Videos of a span: as many frames as the span holds at the rate, at their moments, into a
// whole MP4 or no file at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/mp4_writer.h"
#include "render/video_export.h"
#include "temp_cwd.h"

namespace ostrelws::render {
namespace {

// An opaque image: every byte takes the level first, then each fourth one, the alpha, goes back to
// 255.
RgbaImage grey(int w, int h, uint8_t level) {
  RgbaImage image{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h * 4, level)};
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VideoExport, FramesAtTheirMomentsIntoAWholeMp4) {
  test::TempCwd cwd;
  // Half a second at 10 frames a second gives 5 frames, at 1.5 + k / 10; the end, 2.0, gets no
  // frame of its own.
  const VideoSpan span{.from = 1.5, .to = 2.0, .fps = 10};
  std::vector<double> asked;
  std::vector<int64_t> told;
  RgbaImage frame;
  const bool done = write_video(
      "out.mp4", span,
      [&asked, &frame](double t) -> const RgbaImage& {
        asked.push_back(t);
        // The callback hands out a reference, so the picture has to live outside the lambda. Each
        // call overwrites it, with levels 40, 80 and on to 200.
        return frame = grey(64, 48, static_cast<uint8_t>(asked.size() * 40));
      },
      [&told](int64_t k, int64_t total) {
        told.push_back(k);
        EXPECT_EQ(total, 5);
        return true;
      });
  EXPECT_TRUE(done);
  const std::vector<double> moments{1.5, 1.6, 1.7, 1.8, 1.9};
  ASSERT_EQ(asked.size(), moments.size());
  for (std::size_t k = 0; k < moments.size(); ++k) EXPECT_DOUBLE_EQ(asked[k], moments[k]);
  // Progress counts finished frames from 1, so the last report equals the total.
  EXPECT_EQ(told, (std::vector<int64_t>{1, 2, 3, 4, 5}));
  // An MP4 whose index comes before the pictures, so that it plays while it downloads.
  const std::string file = read_whole("out.mp4");
  ASSERT_GT(file.size(), 100u);
  // An MP4 box starts with a four-byte size followed by its type, which puts the first type at
  // offset 4.
  EXPECT_EQ(file.substr(4, 4), "ftyp");
  const auto moov = file.find("moov");
  const auto mdat = file.find("mdat");
  ASSERT_NE(moov, std::string::npos);
  ASSERT_NE(mdat, std::string::npos);
  EXPECT_LT(moov, mdat);
}

TEST(VideoExport, AVideoCutShortLeavesNoFile) {
  test::TempCwd cwd;
  const RgbaImage still = grey(64, 48, 128);
  const auto frame = [&still](double) -> const RgbaImage& { return still; };
  // A false from the progress callback stops the export: k reaches 3 of 30 frames, 3 < 3 fails,
  // and write_video returns false instead of throwing.
  EXPECT_FALSE(write_video("stopped.mp4", {.from = 0, .to = 1, .fps = 30}, frame,
                           [](int64_t k, int64_t) { return k < 3; }));
  EXPECT_FALSE(std::filesystem::exists("stopped.mp4"));
  int calls = 0;
  RgbaImage shown;
  // The width changes from 64 to 32 once two frames have been handed over, so the failure comes in
  // the middle of the export. It ends in an exception, unlike a stop by the callback.
  const auto changing = [&calls, &shown](double) -> const RgbaImage& {
    return shown = grey(++calls < 3 ? 64 : 32, 48, 128);  // the third frame is smaller
  };
  const auto go_on = [](int64_t, int64_t) { return true; };
  EXPECT_THROW(write_video("failed.mp4", {.from = 0, .to = 1, .fps = 30}, changing, go_on), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists("failed.mp4"));
}

TEST(Mp4Writer, RefusesWhatH264InYuv420pCannotHold) {
  test::TempCwd cwd;
  // yuv420p halves the colour planes in both directions, so an odd width or height is refused, as
  // are a zero size, a zero rate and one above MP4_MAX_FPS.
  const struct {
    int w, h, fps;
  } cases[] = {{63, 48, 30}, {64, 47, 30}, {0, 48, 30}, {64, 48, 0}, {64, 48, MP4_MAX_FPS + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.fps);
    EXPECT_THROW(Mp4Writer("bad.mp4", c.w, c.h, c.fps), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists("bad.mp4"));
  }
  // A missing folder is an error for the constructor too; it is not created on the way.
  EXPECT_THROW(Mp4Writer("no/such/folder/out.mp4", 64, 48, 30), std::runtime_error);
}

}  // namespace
}  // namespace ostrelws::render
