// "stats" as each document carries it: the keys and their order are what the page reads.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "protocol/vocabulary.h"
#include "viewer/snapshot_status.h"

namespace ostrelws {
namespace {

using Keys = std::vector<std::string>;

// SnapshotJson yields its keys in the order they were written, so comparing the result checks
// order as well as content.
Keys keys_of(const SnapshotJson& object) {
  Keys keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The complete "stats" list in page order. The smaller sets below keep the same relative order,
// and the refresh and copy tests use this list to show that no key moved.
const Keys FULL_KEYS = {"connected", "frames", "objects", "brightness", "ambientLux", "autoBrightnessEnabled",
                        "autoBrightnessGain", "battery", "batteryCharging", "poweredOn", "displayOn",
                        "cameraPreviewTs", "micLevel", "micGain", "micEnabled", "speakerEnabled", "speakerLevel",
                        "speakerVolume", "echoMode", "aecDelayMs", "aecStrength", "cameraEnabled", "quatEnabled",
                        "eyeTrackerEnabled", "clippingEnabled", "isRecording", "viewerMode", "cameraBgActive",
                        "cameraBgSeq", "headQuat"};

// The sets are not simply nested: lock_miss has "objects", which lock_free lacks, while lock_free
// has "viewerMode" and the camera background keys, which lock_miss lacks.
TEST(StatsObject, EachSetHasItsKeysInThePageOrder) {
  struct Case {
    const char* name;
    StatsSet set;
    Keys keys;
  };
  const std::vector<Case> cases = {
      {"full", StatsSet::full, FULL_KEYS},
      {"lock free", StatsSet::lock_free,
       {"connected", "frames", "brightness", "ambientLux", "autoBrightnessEnabled", "autoBrightnessGain", "battery",
        "poweredOn", "displayOn", "isRecording", "viewerMode", "cameraBgActive", "cameraBgSeq"}},
      {"lock miss", StatsSet::lock_miss,
       {"connected", "frames", "objects", "brightness", "ambientLux", "autoBrightnessEnabled", "autoBrightnessGain",
        "battery", "poweredOn", "displayOn", "isRecording"}},
      {"seeking", StatsSet::seeking,
       {"connected", "frames", "objects", "brightness", "poweredOn", "displayOn", "isRecording"}},
      {"held", StatsSet::held, {"connected", "frames", "objects"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Default values are enough, since only the keys are compared here.
    EXPECT_EQ(keys_of(stats_object(StatusValues{}, c.set)), c.keys);
  }
}

TEST(StatsObject, ValuesKeepTheirJsonTypes) {
  StatusValues s;
  s.frames = 12;
  // Given with TEXT first but expected with RECT first, because the counts are written in name
  // order.
  s.obj_counts = {{"TEXT", 1}, {"RECT", 2}};
  s.echo_mode = EchoMode::aec;
  s.head_quat = {0.5, 0.0, 0.0, 1.0};
  const SnapshotJson stats = stats_object(s, StatsSet::full);
  // Comparing text rather than JSON values catches a change of number type: 150 and 150.0 are
  // equal as JSON numbers but differ in the dump. It also pins the echo mode as a name and the
  // quaternion, set as four plain numbers, as an object with x, y, z and w.
  EXPECT_EQ(stats.dump(),
            R"({"connected":false,"frames":12,"objects":{"RECT":2,"TEXT":1},"brightness":150,"ambientLux":150.0,)"
            R"("autoBrightnessEnabled":false,"autoBrightnessGain":120,"battery":100,"batteryCharging":false,)"
            R"("poweredOn":true,"displayOn":true,"cameraPreviewTs":0.0,"micLevel":0.0,"micGain":1.0,)"
            R"("micEnabled":false,"speakerEnabled":false,"speakerLevel":0.0,"speakerVolume":80,"echoMode":"aec",)"
            R"("aecDelayMs":80.0,"aecStrength":2.0,"cameraEnabled":false,"quatEnabled":false,)"
            R"("eyeTrackerEnabled":false,"clippingEnabled":true,"isRecording":false,"viewerMode":false,)"
            R"("cameraBgActive":false,"cameraBgSeq":0,"headQuat":{"x":0.5,"y":0.0,"z":0.0,"w":1.0}})");
}

// A stored document's stats take the newer values of one set only, keeping every key in place.
TEST(StatsObject, RefreshAndCopyChangeOnlyTheSetsKeys) {
  // Both start from the defaults, so a changed value in a result can only have come from newer.
  // The four fields set on it cover each way a key can belong to the two sets.
  StatusValues older;
  StatusValues newer;
  newer.connected = true;            // in both sets
  newer.brightness = 7;              // lock free, not held
  newer.obj_counts = {{"RECT", 3}};  // held, not lock free
  newer.battery_charging = true;     // in neither

  SnapshotJson refreshed = stats_object(older, StatsSet::full);
  // refresh_stats takes its values from a StatusValues, while copy_stats further down takes them
  // from another stats object. Both must write in place, because removing and adding a key again
  // would move it to the end.
  refresh_stats(refreshed, newer, StatsSet::lock_free);
  EXPECT_EQ(keys_of(refreshed), FULL_KEYS);
  EXPECT_EQ(refreshed["connected"], true);
  EXPECT_EQ(refreshed["brightness"], 7);
  // The counts stay empty although newer has three, since they are outside the lock-free set.
  EXPECT_EQ(refreshed["objects"], SnapshotJson::object());
  EXPECT_EQ(refreshed["batteryCharging"], false);

  SnapshotJson held = stats_object(older, StatsSet::full);
  copy_stats(held, stats_object(newer, StatsSet::full), StatsSet::held);
  EXPECT_EQ(keys_of(held), FULL_KEYS);
  EXPECT_EQ(held["connected"], true);
  // Still the default of 150, as only "connected", "frames" and "objects" are copied for a held
  // document.
  EXPECT_EQ(held["brightness"], 150);
  EXPECT_EQ(held["objects"], SnapshotJson::parse(R"({"RECT":3})"));
  EXPECT_EQ(held["batteryCharging"], false);
}

// A stat refreshed without the scene lock must be one the lock-free reading fills in. Every
// value differs from its default, so a stat put in the set by mistake shows as a default.
TEST(StatsObject, LockFreeStatsReadTheSameWithoutTheLock) {
  AppState app;
  Scene& scene = app.scene;
  // The fields from here to echo_mode feed stats outside the lock-free set. They are changed so
  // that adding one of those stats to the set makes the two readings differ: the battery would
  // read as charging with the lock and as not charging without it.
  scene.tree.obj_counts = {{"RECT", 2}};
  scene.device.battery_charging = true;
  scene.device.camera_preview_ts = 3.0;
  scene.device.mic_gain = 2.0;
  scene.device.speaker_volume = 20;
  scene.clipping_enabled = false;
  scene.device.sim_quat = {0.5, 0.0, 0.0, 1.0};
  scene.device.enabled_devices = {DEV_TYPE_CAMERA, DEV_TYPE_SPEAKER};
  app.devices.echo_mode = EchoMode::gate;
  // From here on the fields belong to the lock-free set, so both readings must report these new
  // values.
  scene.phone_connected = true;
  scene.frame_count = 9;
  scene.device.brightness = 7;
  scene.device.ambient_lux = 30.5;
  scene.device.auto_brightness_enabled = true;
  scene.device.auto_brightness_gain = 60;
  scene.device.battery_level = 42;
  scene.device.display_on = false;
  app.viewer.viewer_mode = true;
  app.viewer.camera_bg_active = true;
  app.viewer.camera_bg_seq = 5;
  SnapshotJson with_lock;
  {
    // read_status_values runs with the scene locked. The scope ends before the other reading,
    // which therefore runs with no lock held by this test.
    std::lock_guard lock(scene.lock);
    with_lock = stats_object(read_status_values(app), StatsSet::lock_free);
  }
  EXPECT_EQ(stats_object(read_lock_free_status_values(app), StatsSet::lock_free), with_lock);
  // Guards against an empty success: if both readings returned only defaults, the comparison above
  // would pass without showing anything.
  EXPECT_NE(stats_object(StatusValues{}, StatsSet::lock_free), with_lock);
}

}  // namespace
}  // namespace ostrelws
