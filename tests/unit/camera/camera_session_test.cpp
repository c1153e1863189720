// What the camera keeps per enable, the stream's pace and the webcam settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "camera/camera_device.h"
#include "camera/camera_session.h"
#include "camera/camera_source.h"
#include "camera/gfwx_encoder.h"

namespace ostrelws {
namespace {

// Exposure 100 and gain 512 are a fixed baseline; a test that needs to see them change sets other
// values on the result.
SnapRequest request(int x, int y, int w, int h, int quality_rate = 60, bool is_bitrate = false) {
  SnapRequest r;
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  r.quality_rate = quality_rate;
  r.is_bitrate = is_bitrate;
  r.exposure = 100;
  r.gain = 512;
  return r;
}

TEST(CameraSession, LiveUpdateMovesOnlyTheCropAndKeepsItOnTheSensor) {
  // A 640x480 crop on the 1920x1080 sensor can start no further than x = 1280 and y = 600. An
  // asked x of 1900 therefore becomes 1280, and 4000, 4000 becomes 1280, 600.
  const struct {
    const char* name;
    int x, y;          // asked
    int want_x, want_y;  // kept
  } cases[] = {
      {"inside", 100, 200, 100, 200},
      {"right edge", 1900, 0, 1280, 0},
      {"bottom edge", 0, 1000, 0, 600},
      {"both beyond", 4000, 4000, 1280, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraSession session;
    session.mode = CamMode::from_value(0x88);
    session.start_stream(request(0, 0, 640, 480, 90));
    // Asks for another size and quality as well. Those must be ignored in favour of the values the
    // stream started with, while exposure and gain are taken over. The position is limited using
    // the stream's 640x480, not the size asked for here.
    SnapRequest live = request(c.x, c.y, 1920, 1080, 300);
    live.exposure = 777;
    live.gain = 1024;
    session.update_live(live);
    ASSERT_TRUE(session.request);
    EXPECT_EQ(session.request->x, c.want_x);
    EXPECT_EQ(session.request->y, c.want_y);
    EXPECT_EQ(session.request->w, 640);
    EXPECT_EQ(session.request->h, 480);
    EXPECT_EQ(session.request->quality_rate, 90);
    EXPECT_EQ(session.request->exposure, 777);
    EXPECT_EQ(session.request->gain, 1024);
    EXPECT_EQ(session.next_quality(0), 90);
  }
}

TEST(CameraSession, OddSizesClampOntoTheCropGrid) {
  // 1080 - 482 = 598 is off the 4-pixel grid: the last position on it is 596.
  const SnapRequest r = clamp_crop_to_sensor(request(4000, 4000, 640, 482));
  // 1920 - 640 = 1280 is already a multiple of 4, so only y needs rounding down.
  EXPECT_EQ(r.x, 1280);
  EXPECT_EQ(r.y, 596);
}

TEST(CameraSession, BitrateStreamsStartAControllerOnce) {
  CameraSession session;
  session.mode = CamMode::from_value(0x80);
  session.start_stream(request(0, 0, 640, 480, 100, true));
  ASSERT_TRUE(session.controller);
  // With is_bitrate set, quality_rate is a rate in units of 1024 bytes, so 100 becomes 102400.
  EXPECT_EQ(session.controller->byterate, 100 * 1024);
  EXPECT_EQ(session.next_quality(1000.0), BITRATE_START_QUALITY);
  // A rate of 10 would mean 10240, but a live update leaves the running controller as it is.
  session.update_live(request(16, 16, 320, 240, 10, true));
  EXPECT_EQ(session.controller->byterate, 100 * 1024);
}

TEST(CameraStream, PeriodFollowsTheModeUnderTheCap) {
  // A cap of 0 means no cap. Otherwise the slower of the two wins: 5 fps stretches the period to
  // 0.2 s, while 60 fps is above the mode's 15 and changes nothing.
  EXPECT_DOUBLE_EQ(stream_period_s(CamMode::from_value(0x88), 0.0), 1.0 / 15.0);
  EXPECT_DOUBLE_EQ(stream_period_s(CamMode::from_value(0x88), 5.0), 0.2);
  EXPECT_DOUBLE_EQ(stream_period_s(CamMode::from_value(0x88), 60.0), 1.0 / 15.0);
  const struct {
    const char* raw;
    double fps;
  } caps[] = {{nullptr, 0}, {"", 0}, {"5", 5}, {"2.5", 2.5}, {"-3", 0}, {"fast", 0}, {"0", 0}};
  for (const auto& c : caps) EXPECT_EQ(camera_max_fps_from(c.raw), c.fps) << (c.raw ? c.raw : "unset");
}

TEST(CameraSource, IndexAndSyntheticPicture) {
  const struct {
    const char* raw;
    // Spaces around the number are accepted, but anything other than a whole number falls back to
    // index 0.
    int index;
  } cases[] = {{nullptr, 0}, {"", 0}, {" 2 ", 2}, {"1", 1}, {"one", 0}, {"1.5", 0}};
  for (const auto& c : cases) EXPECT_EQ(camera_index_from(c.raw), c.index) << (c.raw ? c.raw : "unset");

  const cv::Mat picture = synthetic_sensor_picture(12.34);  // t = 123
  ASSERT_EQ(picture.cols, 1920);
  ASSERT_EQ(picture.rows, 1080);
  EXPECT_EQ(picture.at<cv::Vec3b>(0, 0), cv::Vec3b(123, 123, 123));
  // at() takes the row first, so this is x = 200, y = 10. The channels add t to x, y and x + y and
  // wrap at 256, giving 67, 133 and 77.
  EXPECT_EQ(picture.at<cv::Vec3b>(10, 200), cv::Vec3b((200 + 123) % 256, (10 + 123) % 256, (210 + 123) % 256));
}

TEST(GfwxEncoder, SearchOrderAndAMissingLibrary) {
  namespace fs = std::filesystem;
  const auto candidates = gfwx_library_candidates(fs::path("/opt/env"), fs::path("/app/bin"));
  // Three folders with three file names each. Entries 0, 3 and 6 begin a new folder, and without
  // the first folder six remain.
  ASSERT_EQ(candidates.size(), 9u);
  EXPECT_EQ(candidates[0], fs::path("/opt/env/libgfwx_sim.so"));
  EXPECT_EQ(candidates[1], fs::path("/opt/env/libgfwx_sim.dylib"));
  EXPECT_EQ(candidates[3], fs::path("/app/bin/native/libgfwx_sim.so"));
  EXPECT_EQ(candidates[6], fs::path("/app/native/libgfwx_sim.so"));
  EXPECT_EQ(gfwx_library_candidates(std::nullopt, fs::path("/app/bin")).size(), 6u);

  DebugLog log(nullptr);
  std::vector<std::string> lines;
  // Cuts off everything up to the first "] " so that only the message is compared. The
  // subscription must come before the encoder is built, because the constructor logs the warning.
  log.subscribe([&lines](const std::string& line) { lines.push_back(line.substr(line.find("] ") + 2)); });
  const GfwxEncoder missing(log, {fs::path("/nonexistent/libgfwx_sim.so")});
  EXPECT_FALSE(missing.is_available());
  EXPECT_EQ(lines, std::vector<std::string>{"⚠️ GFWX encoder native library not found (checked "
                                            "/nonexistent/libgfwx_sim.so) - camera encoding disabled"});
  // Four samples do fill a 2x2 picture, so the missing library is what causes the exception.
  EXPECT_THROW(missing.encode_bayer_gfwx(std::vector<uint16_t>(4), 2, 2, 60, FrameMetadata{}), std::runtime_error);
}

}  // namespace
}  // namespace ostrelws
