#include "device_context/device_activity.h"

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

// A phone that reconnects starts its streams before the old connection has ended; the
// old one's stop comes last and must not clear what the new one shows.
TEST(DeviceActivity, AStreamEndingLateLeavesTheNewerStreamsRate) {
  DeviceActivity activity;
  const int old_stream = 0;
  const int new_stream = 0;
  activity.orientation_started(&old_stream, 1.32);
  activity.gaze_started(&old_stream, 30.0);
  activity.orientation_started(&new_stream, 20.0);
  activity.gaze_started(&new_stream, 30.0);
  activity.orientation_stopped(&old_stream);
  activity.gaze_stopped(&old_stream);
  EXPECT_DOUBLE_EQ(activity.view().orientation_hz, 20.0);
  EXPECT_DOUBLE_EQ(activity.view().gaze_hz, 30.0);

  activity.orientation_stopped(&new_stream);
  activity.gaze_stopped(&new_stream);
  EXPECT_DOUBLE_EQ(activity.view().orientation_hz, 0.0);
  EXPECT_DOUBLE_EQ(activity.view().gaze_hz, 0.0);
}

}  // namespace
}  // namespace ostrelws
