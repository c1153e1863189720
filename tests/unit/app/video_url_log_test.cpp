/*
 * Checks that snapshot URLs reach the debug log only while LOG_VID is set, and that the rate limit
 * is kept per slot, by comparing the captured lines exactly.
 */
#include "app/video_url_log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/debug_log.h"
#include "log_capture.h"

namespace ostrelws {
namespace {

TEST(VideoUrlLog, OneLinePerSlotAtMostEveryIntervalAndOnlyWithTheVideoSwitch) {
  DebugLog log(nullptr);
  const test::LogCapture lines(log);
  VideoUrlLog urls(log);
  urls.log_video_snapshot_url(3, 1, "http://h:1/texture/3/v1");
  EXPECT_TRUE(lines.lines().empty()) << "the video switch is off";

  log.switches.LOG_VID = true;
  // The call made with the switch off must not have started slot 3's interval, or seq 2 would be
  // held back like seq 3.
  urls.log_video_snapshot_url(3, 2, "http://h:1/texture/3/v2");
  urls.log_video_snapshot_url(3, 3, "http://h:1/texture/3/v3");  // the same page frame, near enough
  urls.log_video_snapshot_url(4, 1, "http://h:1/texture/4/v1");
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{
                               "vid_h264_strm snapshot_url slot=3 seq=2 url=http://h:1/texture/3/v2",
                               "vid_h264_strm snapshot_url slot=4 seq=1 url=http://h:1/texture/4/v1",
                           }));
}

}  // namespace
}  // namespace ostrelws
