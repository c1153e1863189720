// Opening the webcam: without any video device the first open gives up at once; with one
// it rides out a slow start; OpenCV prints nothing of its own either way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "camera/camera_source.h"
#include "log_capture.h"
#include "temp_cwd.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;

// An index that no machine has.
constexpr int NO_SUCH_WEBCAM = 63;

TEST(VideoDeviceProbe, AnyVideoEntryCounts) {
  const struct {
    std::vector<std::string> entries;
    bool found;
  } cases[] = {{{}, false}, {{"null", "tty0", "vide"}, false}, {{"null", "video0"}, true}, {{"video12"}, true}};
  for (const auto& c : cases) {
    test::TempCwd dev;
    for (const std::string& name : c.entries) std::ofstream(dev.dir() / name);
    EXPECT_EQ(any_video_device(dev.dir()), c.found) << testing::PrintToString(c.entries);
  }
  EXPECT_FALSE(any_video_device("/nonexistent/dev"));
}

TEST(CameraSource, WithoutAVideoDeviceTheFirstOpenGivesUpAtOnce) {
  DebugLog log(nullptr);
  test::LogCapture lines(log);
  int probes = 0;
  CameraSource source(log, NO_SUCH_WEBCAM, [&probes] {
    ++probes;
    return false;
  });
  const SensorPicture picture = source.read_sensor_bgr();
  EXPECT_TRUE(picture.synthetic);
  EXPECT_EQ(picture.bgr.cols, 1920);
  EXPECT_EQ(lines.lines(), std::vector<std::string>{"⚠️ Camera open failed (index=63, backend=default, "
                                                    "attempt=1/1): no video device"});
  // Within the cool-down the next picture does not try again.
  EXPECT_TRUE(source.read_sensor_bgr().synthetic);
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(lines.lines().size(), 1u);
}

TEST(CameraSource, WithAVideoDeviceTheFirstOpenRetriesQuietly) {
  unsetenv("OPENCV_LOG_LEVEL");
  DebugLog log(nullptr);
  test::LogCapture lines(log);
  CameraSource source(log, NO_SUCH_WEBCAM, [] { return true; });
  testing::internal::CaptureStderr();
  const SensorPicture picture = source.read_sensor_bgr();
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(picture.synthetic);
  EXPECT_EQ(lines.lines(), std::vector<std::string>{"⚠️ Camera open failed (index=63, backend=default, "
                                                    "attempt=1/15)"});
  EXPECT_EQ(console, "");
}

}  // namespace
}  // namespace ostrelws
