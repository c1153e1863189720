/*
 * Follows a typed firmware version from text to device: _normalize_fw_version_str reduces it to a
 * major number or throws, and set_reported_fw_version puts the result in the scene and saves it
 * through the settings store. The settings path is relative, so tests that save enter a
 * ScopedWorkDir first. The scene is built before the store, which is given the scene's log.
 */
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/firmware_version.h"
#include "app/settings_store.h"
#include "handed_back.h"
#include "scene/scene.h"
#include "test_env.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using nlohmann::json;
using test::ScopedWorkDir;
using test::write_text;

// The outcome arrives through the done callback; handed_back supplies that callback and returns
// what it received.
FwVersionSet set_version(SimSettingsStore& settings, Scene& scene, std::string_view text) {
  return test::handed_back<FwVersionSet>(
      [&](auto done) { set_reported_fw_version(settings, scene, text, std::move(done)); });
}

TEST(NormalizeFwVersion, OnlyTheMajorCounts) {
  struct Case {
    const char* text;
    const char* major_text;
  };
  // What follows the first dot or underscore is dropped, then spaces and leading zeros: "48 .1.2"
  // gives 48 and "0047" gives 47.
  const std::vector<Case> cases = {
      {"34", "34"},       {"34.0.0.0", "34"}, {"47_1", "47"},    {"  50  ", "50"},
      {"\t255\n", "255"}, {"0047", "47"},     {"48 .1.2", "48"}, {"46_32_0_0", "46"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const NormalizedVersion v = _normalize_fw_version_str(c.text);
    EXPECT_EQ(v.major_text, c.major_text);
    EXPECT_EQ(v.version, (std::array<int, 4>{std::stoi(c.major_text), 32, 0, 0}));
  }
}

TEST(NormalizeFwVersion, RefusalsCarryTheirMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A sign is refused even on +40. "033" reads as 33, one below the floor, and the long row of
  // nines gets the range message instead of an overflow error.
  const std::vector<Case> cases = {
      {"", "empty version"},
      {"  \t ", "empty version"},
      {"abc", "major must be an integer (e.g. 34)"},
      {"4a", "major must be an integer (e.g. 34)"},
      {"-40", "major must be an integer (e.g. 34)"},
      {"+40", "major must be an integer (e.g. 34)"},
      {".47", "major must be an integer (e.g. 34)"},
      {"4 7", "major must be an integer (e.g. 34)"},
      {"033", "major out of range (34..255)"},
      {"12", "major out of range (34..255)"},
      {"256", "major out of range (34..255)"},
      {"99999999999999999999999", "major out of range (34..255)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      _normalize_fw_version_str(c.text);
      // Reached when nothing was thrown.
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(SetReportedFwVersion, AppliesAndPersistsTheMajor) {
  ScopedWorkDir work_dir;
  // An unrelated key is already stored, so the check below also shows that saving keeps it.
  write_text(std::string(SIM_SETTINGS_PATH), R"({"failOta": true})");
  test::TestScene scene;
  SimSettingsStore settings(scene.log, SIM_SETTINGS_PATH);
  EXPECT_EQ(set_version(settings, scene, " 45.1 "), std::make_pair(true, std::string("45")));
  EXPECT_EQ(scene.device.report_fw_version, (std::array<int, 4>{45, 32, 0, 0}));
  // The trimmed major is stored as text, "45", not the typed " 45.1 ".
  EXPECT_EQ(_load_sim_settings(SIM_SETTINGS_PATH), (json{{"failOta", true}, {"fwVersion", "45"}}));
}

TEST(SetReportedFwVersion, RefusedTextChangesNothing) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", "Invalid version: empty version"},
      {"abc", "Invalid version: major must be an integer (e.g. 34)"},
      {"12", "Invalid version: major out of range (34..255)"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    ScopedWorkDir work_dir;
    test::TestScene scene;
    SimSettingsStore settings(scene.log, SIM_SETTINGS_PATH);
    EXPECT_EQ(set_version(settings, scene, text), std::make_pair(false, std::string(message)));
    // 47 is the version the scene starts with here, so a refused text has left it alone.
    EXPECT_EQ(scene.device.report_fw_version, (std::array<int, 4>{47, 32, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(SIM_SETTINGS_PATH));
  }
}

TEST(SetReportedFwVersion, PersistFailureIsReportedButTheVersionStays) {
  ScopedWorkDir work_dir;
  // A plain file named cache stands where the folder belongs, so the settings file cannot be
  // created below it.
  write_text("cache", "a file where the folder should be");
  test::TestScene scene;
  SimSettingsStore settings(scene.log, SIM_SETTINGS_PATH);
  const auto [ok, message] = set_version(settings, scene, "50");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(message.starts_with("Applied but failed to persist: ")) << message;
  // The scene is changed even though saving failed, and the change is not rolled back.
  EXPECT_EQ(scene.device.report_fw_version, (std::array<int, 4>{50, 32, 0, 0}));
}

}  // namespace
}  // namespace ostrelws
