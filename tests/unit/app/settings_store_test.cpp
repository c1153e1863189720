/*
 * Checks the settings file from both sides: reading it into JSON or a SimSettings record and
 * applying it to a scene, and writing changes through SimSettingsStore. persist_sim_settings only
 * queues a write, so a test calls flush, waits through saved or load, or destroys the store before
 * it reads the file. The path is relative, so a ScopedWorkDir comes first in tests that use the
 * file; being declared before the store, it also outlives it and the writes made at its end.
 */
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/settings_store.h"
#include "base/debug_log.h"
#include "handed_back.h"
#include "log_capture.h"
#include "scene/scene.h"
#include "test_env.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::read_text;
using test::ScopedWorkDir;
using test::write_text;

const fs::path SETTINGS{SIM_SETTINGS_PATH};

// save_sim_settings's outcome, waited for.
std::optional<std::string> saved(SimSettingsStore& store, const SimSettings& changed) {
  // nullopt means the write succeeded; otherwise the string holds the failure text.
  return test::handed_back<std::optional<std::string>>(
      [&](auto done) { store.save_sim_settings(changed, std::move(done)); });
}

TEST(LoadSimSettings, FilesThatAreNotAnObjectReadAsEmpty) {
  struct Case {
    const char* name;
    std::optional<std::string> file_text;  // nullopt: no file
    json expected;
  };
  // Valid JSON of another type, such as a list or null, is treated like broken JSON: the reader
  // gets an empty object and no exception.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, json::object()},
      {"list", "[1, 2]", json::object()},
      {"not json", "{\"brightness\": 12,", json::object()},
      {"empty file", "", json::object()},
      {"null", "null", json::object()},
      {"string", "\"brightness\"", json::object()},
      {"object", R"({"brightness": 12, "failOta": true})", json{{"brightness", 12}, {"failOta", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedWorkDir work_dir;
    // The missing case creates no file, unlike the empty file case, which creates one of zero
    // length.
    if (c.file_text) write_text(SETTINGS, *c.file_text);
    EXPECT_EQ(_load_sim_settings(SETTINGS), c.expected);
  }
}

TEST(LoadSimSettings, UnreadablePathReadsAsEmpty) {
  ScopedWorkDir work_dir;
  // Makes a directory under the settings file's own name, so the path exists but cannot be read as
  // a file.
  fs::create_directories(SETTINGS);
  EXPECT_EQ(_load_sim_settings(SETTINGS), json::object());
}

TEST(SaveSimSettings, WritesSortedKeysIndentedByTwoThroughARename) {
  ScopedWorkDir work_dir;
  DebugLog log(nullptr);
  SimSettingsStore store(log, SETTINGS);
  // The keys are given out of order, in the nested object too, to show that both levels are
  // sorted. The expected text has no newline at its end.
  store._save_sim_settings(json{{"micGain", 1.5}, {"brightness", 40}, {"ambientLux", {{"z", 1}, {"a", true}}}});
  EXPECT_EQ(read_text(SETTINGS),
            "{\n"
            "  \"ambientLux\": {\n"
            "    \"a\": true,\n"
            "    \"z\": 1\n"
            "  },\n"
            "  \"brightness\": 40,\n"
            "  \"micGain\": 1.5\n"
            "}");
  // The += appends to the file name without a separator, so this looks for the temporary file
  // beside the real one.
  EXPECT_FALSE(fs::exists(fs::path(SETTINGS) += ".tmp"));
  // The folder must hold exactly one entry, which also catches a temporary file under some other
  // name.
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator("cache"), fs::directory_iterator()),
            std::vector<fs::path>{SETTINGS});
}

TEST(SaveSimSettings, FailureNamesTheFileAndLeavesNoTemporary) {
  ScopedWorkDir work_dir;
  DebugLog log(nullptr);
  SimSettingsStore store(log, SETTINGS);
  // A file in place of the folder makes the write fail.
  write_text("cache", "a file where the folder should be");
  try {
    store._save_sim_settings(json{{"brightness", 40}});
    FAIL() << "expected a failure";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(std::string(SIM_SETTINGS_PATH)), std::string::npos) << e.what();
  }
  // The file standing in the way must survive the failed write unchanged.
  EXPECT_EQ(read_text("cache"), "a file where the folder should be");
}

TEST(SaveSimSetting, ChangesOneKeyAndKeepsTheOthers) {
  ScopedWorkDir work_dir;
  DebugLog log(nullptr);
  SimSettingsStore store(log, SETTINGS);
  write_text(SETTINGS, R"({"brightness": 12, "failOta": true})");
  // A save reads the file, changes one key and writes the result: brightness goes from 12 to 99,
  // micGain is added, and failOta passes through.
  store._save_sim_setting("brightness", 99);
  store._save_sim_setting("micGain", 2.5);
  EXPECT_EQ(_load_sim_settings(SETTINGS), (json{{"brightness", 99}, {"failOta", true}, {"micGain", 2.5}}));
}

TEST(SaveSimSetting, CorruptFileIsReplacedByTheOneKey) {
  ScopedWorkDir work_dir;
  DebugLog log(nullptr);
  SimSettingsStore store(log, SETTINGS);
  // A list has no keys to keep. It reads as an empty object, so the save starts afresh and the old
  // content is gone.
  write_text(SETTINGS, "[1, 2]");
  store._save_sim_setting("failOta", false);
  EXPECT_EQ(_load_sim_settings(SETTINGS), (json{{"failOta", false}}));
}

// The device state the settings file carries.
struct SettingsView {
  int fw_major;
  bool fail_ota;
  int brightness;
  double ambient_lux;
  int battery_level;
  bool battery_charging;
  bool clipping_enabled;
  double mic_gain;
  // Compares field by field, doubles exactly; the expected values therefore have to be the precise
  // results of clamping and conversion.
  bool operator==(const SettingsView&) const = default;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of SettingsView.
// Without it a failed comparison would print raw bytes.
void PrintTo(const SettingsView& s, std::ostream* os) {
  *os << fmt::format("{{fw {} failOta {} brightness {} lux {} battery {} charging {} clipping {} micGain {}}}",
                     s.fw_major, s.fail_ota, s.brightness, s.ambient_lux, s.battery_level, s.battery_charging,
                     s.clipping_enabled, s.mic_gain);
}

// Unlike the scene's defaults, so a key that was skipped is told apart from one applied.
constexpr SettingsView BEFORE{40, false, 10, 999.0, 50, false, false, 2.0};

// Fills in the fixed lower version parts; state_of reads back the major alone.
void set_state(Scene& scene, const SettingsView& s) {
  scene.device.report_fw_version = {s.fw_major, 32, 0, 0};
  scene.device.fail_ota = s.fail_ota;
  scene.device.brightness = s.brightness;
  scene.device.ambient_lux = s.ambient_lux;
  scene.device.battery_level = s.battery_level;
  scene.device.battery_charging = s.battery_charging;
  scene.clipping_enabled = s.clipping_enabled;
  scene.device.mic_gain = s.mic_gain;
}

// The values are listed by position and must follow the field order of SettingsView. Swapping
// brightness and battery_level, both ints, would still compile.
SettingsView state_of(const Scene& scene) {
  const DeviceState& d = scene.device;
  return {d.report_fw_version[0], d.fail_ota,         d.brightness,           d.ambient_lux,
          d.battery_level,        d.battery_charging, scene.clipping_enabled, d.mic_gain};
}

// What a document without those keys leaves: absent "ambientLux" means 150, absent
// "clippingEnabled" turns clipping on.
constexpr SettingsView ABSENT_DEFAULTS{40, false, 10, 150.0, 50, false, true, 2.0};

// A bad value affects its own key and no other. Numbers are clamped, so brightness 300 becomes 255
// and micGain 7.5 becomes 6.0. Numeric text converts, but battery_level 12.9 is cut to 12 while
// the text "12.5" is skipped. An unreadable ambientLux keeps 999.0, where a missing one gives 150.
// Version "12" is out of range and leaves 40.
TEST(ApplySimSettings, EachKeyConvertsClampsOrIsSkippedOnItsOwn) {
  struct Case {
    const char* file_text;
    SettingsView expected;
  };
  // Columns: fw major, failOta, brightness, lux, battery, charging, clipping, micGain.
  const std::vector<Case> cases = {
      {"{}", ABSENT_DEFAULTS},
      {"[1, 2]", ABSENT_DEFAULTS},
      {R"({"fwVersion": "50", "failOta": true, "brightness": 300, "ambientLux": -5, "battery_level": 120,
           "battery_charging": true, "clippingEnabled": false, "micGain": 7.5})",
       {50, true, 255, 0.0, 100, true, false, 6.0}},
      {R"({"brightness": -3, "ambientLux": 50000, "battery_level": -1, "micGain": -0.5, "clippingEnabled": true})",
       {40, false, 0, 40000.0, 0, false, true, 0.0}},
      {R"({"ambientLux": "x", "brightness": 20})", {40, false, 20, 999.0, 50, false, true, 2.0}},
      {R"({"ambientLux": null, "battery_charging": null, "clippingEnabled": null, "micGain": null})",
       {40, false, 10, 999.0, 50, false, true, 2.0}},
      {R"({"fwVersion": "12", "failOta": "yes", "brightness": true, "battery_level": [5], "clippingEnabled": "no"})",
       {40, false, 10, 150.0, 50, false, false, 2.0}},
      {R"({"fwVersion": "abc"})", ABSENT_DEFAULTS},
      {R"({"fwVersion": " 48.32.0.0 "})", {48, false, 10, 150.0, 50, false, true, 2.0}},
      {R"({"fwVersion": 46})", {46, false, 10, 150.0, 50, false, true, 2.0}},
      {R"({"brightness": "42", "micGain": "2.5", "ambientLux": " 300.5 ", "battery_level": 12.9})",
       {40, false, 42, 300.5, 12, false, true, 2.5}},
      {R"({"brightness": 1e300, "battery_level": "12.5"})", {40, false, 255, 150.0, 50, false, true, 2.0}},
      {R"({"battery_charging": "no"})", {40, false, 10, 150.0, 50, true, true, 2.0}},
      {R"({"battery_charging": 0})", ABSENT_DEFAULTS},
      {R"({"bgVideoEnabled": true})", ABSENT_DEFAULTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_text);
    ScopedWorkDir work_dir;
    write_text(SETTINGS, c.file_text);
    test::TestScene scene;
    set_state(scene, BEFORE);
    // Runs the real path from file text to scene, so a document that is not an object arrives here
    // as an empty one.
    _apply_sim_settings_to_scene(_load_sim_settings(SETTINGS), scene);
    EXPECT_EQ(state_of(scene), c.expected);
  }
}

TEST(ApplySimSettings, ChargingTakesTheTruthOfTheValue) {
  test::TestScene scene;
  // Starts from true, and is set back to true after each value, so a value that was skipped
  // instead of read as false would show.
  scene.device.battery_charging = true;
  for (const json& falsy : {json(false), json(0), json(""), json::array(), json::object()}) {
    _apply_sim_settings_to_scene(json{{"battery_charging", falsy}}, scene);
    EXPECT_FALSE(scene.device.battery_charging) << falsy.dump();
    scene.device.battery_charging = true;
  }
}

// Every field set, at values the reading keeps as they are.
const SimSettings EVERY_FIELD{.fw_version = "45",
                              .fail_ota = true,
                              .bg_video_enabled = false,
                              .brightness = 200,
                              .ambient_lux = 150.0,
                              .battery_level = 30,
                              .battery_charging = true,
                              .clipping_enabled = false,
                              .mic_gain = 2.5};

// The file's keys and value types are what earlier versions wrote and read.
TEST(SimSettingsRecord, EachFieldIsWrittenUnderItsKeyAndReadBack) {
  ScopedWorkDir work_dir;
  DebugLog log(nullptr);
  SimSettingsStore store(log, SETTINGS);
  // saved waits for the write, so the file is complete when it is read next.
  ASSERT_EQ(saved(store, EVERY_FIELD), std::nullopt);
  EXPECT_EQ(read_text(SETTINGS),
            "{\n"
            "  \"ambientLux\": 150.0,\n"
            "  \"battery_charging\": true,\n"
            "  \"battery_level\": 30,\n"
            "  \"bgVideoEnabled\": false,\n"
            "  \"brightness\": 200,\n"
            "  \"clippingEnabled\": false,\n"
            "  \"failOta\": true,\n"
            "  \"fwVersion\": \"45\",\n"
            "  \"micGain\": 2.5\n"
            "}");
  // Closes the circle: a record with its fields set comes back equal, with no field lost or
  // changed in type.
  EXPECT_EQ(load_sim_settings(SETTINGS), EVERY_FIELD);
}

TEST(SimSettingsRecord, AWriteChangesItsKeysOnlyAndKeepsUnknownOnes) {
  ScopedWorkDir work_dir;
  DebugLog log(nullptr);
  SimSettingsStore store(log, SETTINGS);
  // Brightness is a number kept as text, micGain is text that is no number, and theme is a key the
  // record does not know.
  write_text(SETTINGS, R"({"brightness": "42", "micGain": "loud", "theme": [1, 2]})");
  // "42" is read as 42 and "loud" leaves mic_gain unset. Lux and clipping are filled in although
  // their keys are missing.
  ASSERT_EQ(load_sim_settings(SETTINGS), (SimSettings{.brightness = 42, .ambient_lux = 150.0, .clipping_enabled = true}));

  store.persist_sim_settings({.battery_charging = false, .mic_gain = 1.5});
  // The write has only been queued until flush returns.
  store.flush();
  // Brightness keeps its text form because the change did not set it, and the values filled in for
  // lux and clipping are not written to the file.
  EXPECT_EQ(_load_sim_settings(SETTINGS),
            json::parse(R"({"battery_charging": false, "brightness": "42", "micGain": 1.5, "theme": [1, 2]})"));
  EXPECT_EQ(load_sim_settings(SETTINGS), (SimSettings{.brightness = 42,
                                              .ambient_lux = 150.0,
                                              .battery_charging = false,
                                              .clipping_enabled = true,
                                              .mic_gain = 1.5}));
}

TEST(SimSettingsRecord, AnEmptyRecordWritesNothing) {
  ScopedWorkDir work_dir;
  DebugLog log(nullptr);
  SimSettingsStore store(log, SETTINGS);
  store.persist_sim_settings({});
  // Writes run in the order asked for, so once this one reports back the one before it has run as
  // well, and the missing file is conclusive.
  EXPECT_EQ(saved(store, {}), std::nullopt);
  EXPECT_FALSE(fs::exists(SETTINGS));
}

TEST(SimSettingsRecord, SaveReportsTheFailureWherePersistLogsIt) {
  ScopedWorkDir work_dir;
  DebugLog log(nullptr);
  SimSettingsStore store(log, SETTINGS);
  write_text("cache", "a file where the folder should be");
  // Attached before the write, since the failure is logged from the store's thread.
  const test::LogCapture lines(log);
  // Nobody waits for this outcome, so the log is the place a failure shows. Two fields are set,
  // hence two lines.
  store.persist_sim_settings({.brightness = 5, .mic_gain = 1.0});
  store.flush();
  // One line for each key that could not be kept.
  ASSERT_EQ(lines.count("SETTINGS: saving cache/simulator_settings.json failed: "), 2) << lines.lines().front();
  EXPECT_TRUE(lines.lines()[0].ends_with("(the change holds until the simulator stops)")) << lines.lines()[0];
  // Here the caller gets the failure text, so the log must stay at the two lines from before.
  const auto failure = saved(store, {.fw_version = "45"});
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->starts_with("saving cache/simulator_settings.json failed: ")) << *failure;
  EXPECT_EQ(lines.lines().size(), 2u) << "a failure handed back is not logged";
}

// Writes run on the store's thread in the order they were asked for, whoever asks.
TEST(SimSettingsStoreOrder, TheLastWriteOfAKeyWinsAndEveryKeyLands) {
  ScopedWorkDir work_dir;
  DebugLog log(nullptr);
  SimSettingsStore store(log, SETTINGS);
  // The loops run up to and including 200, so the last values are brightness 200, battery level
  // 200 % 101 = 99 and gain (200 % 7) * 0.5 = 2.0. The remainders keep level within 0 to 100 and
  // gain within 0 to 3.0, so no clamping blurs the result.
  constexpr int WRITES = 200;
  // Two writers on threads of their own, each with its own key, and one here on a third.
  std::thread battery([&] {
    for (int i = 0; i <= WRITES; ++i) store.persist_sim_settings({.battery_level = i % 101});
  });
  std::thread gain([&] {
    for (int i = 0; i <= WRITES; ++i) store.persist_sim_settings({.mic_gain = (i % 7) * 0.5});
  });
  for (int i = 0; i <= WRITES; ++i) store.persist_sim_settings({.brightness = i});
  // Both threads must have queued their last write before the load below is asked for, or it could
  // overtake some of them.
  battery.join();
  gain.join();
  // Two writes of one key from the same thread: the later false must win.
  store.persist_sim_settings({.fail_ota = true});
  store.persist_sim_settings({.fail_ota = false});
  // The load waits its turn behind the queued writes, so no flush is needed.
  const SimSettings read = test::handed_back<SimSettings>([&](auto done) { store.load(std::move(done)); });
  EXPECT_EQ(read.brightness, WRITES);
  EXPECT_EQ(read.battery_level, WRITES % 101);
  EXPECT_EQ(read.mic_gain, (WRITES % 7) * 0.5);
  EXPECT_EQ(read.fail_ota, false);
  // Reading the file directly gives the same record, so nothing was written after the load.
  EXPECT_EQ(load_sim_settings(SETTINGS), read) << "the read came after every write";
}

TEST(SimSettingsStoreOrder, WritesStillQueuedAtTheEndAreWritten) {
  ScopedWorkDir work_dir;
  {
    // The inner scope ends the store before the file is checked. Locals are destroyed in reverse
    // order, so the log is still alive while the store finishes its queue.
    DebugLog log(nullptr);
    SimSettingsStore store(log, SETTINGS);
    // The last round sets brightness 100 and gain 100 / 100.0 = 1.0, which is what the file must
    // hold.
    for (int i = 0; i <= 100; ++i) store.persist_sim_settings({.brightness = i, .mic_gain = i / 100.0});
  }
  EXPECT_EQ(_load_sim_settings(SETTINGS), (json{{"brightness", 100}, {"micGain", 1.0}}));
}

// The settings page shows a stored version only when it is text, while the glasses also
// take a number; a missing key and an unreadable value differ for light and clipping.
TEST(SimSettingsRecord, ReadingKeepsWhatTheReadersTellApart) {
  struct Case {
    const char* file_text;
    SimSettings expected;
  };
  // The number 46 is kept as 46.0 and the text "46" as text. A missing ambientLux gives 150 but
  // null leaves it unset; for clippingEnabled, missing and null both give true, while "no" leaves
  // it unset. Charging goes by truth, so 0 is false, yet failOta 1 is dropped for not being a
  // boolean.
  const std::vector<Case> cases = {
      {"{}", {.ambient_lux = 150.0, .clipping_enabled = true}},
      {R"({"fwVersion": 46, "ambientLux": null, "clippingEnabled": null})",
       {.fw_version = 46.0, .clipping_enabled = true}},
      {R"({"fwVersion": "46", "ambientLux": "x", "clippingEnabled": "no", "battery_charging": null})",
       {.fw_version = "46"}},
      {R"({"fwVersion": true, "failOta": 1, "bgVideoEnabled": "yes", "battery_charging": 0})",
       {.ambient_lux = 150.0, .battery_charging = false, .clipping_enabled = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_text);
    EXPECT_EQ(read_sim_settings(json::parse(c.file_text)), c.expected);
  }
}

}  // namespace
}  // namespace ostrelws
