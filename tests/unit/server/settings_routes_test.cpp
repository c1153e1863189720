// The settings routes on a real server: their writes leave the event loop for the store's
// thread, yet each answer comes after its change is in the file and still says when the
// file could not be written.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/settings_store.h"
#include "http/request_gate.h"
#include "live_server.h"
#include "server/access_policy.h"
#include "server/audio_routes.h"
#include "server/settings_routes.h"
#include "temp_cwd.h"
#include "test_client.h"

namespace ostrelws {
namespace {

using http::test::fetch;
using nlohmann::json;

// A working folder of its own, declared first so the store's last writes land in it.
struct SettingsServer {
  test::TempCwd cwd;
  test::LiveServer sim{[](http::Router& router, ServerContext& ctx) {
    register_settings_routes(router, ctx);
    register_audio_routes(router, ctx);
    router.set_gate(std::make_shared<http::RequestGate>(make_gate_policy({}, ctx.link, ctx.app.log)));
  }};

  json post(const std::string& path, const json& body) {
    return fetch(sim.server->port(), "POST", path, body.dump()).json();
  }
  json get(const std::string& path) { return fetch(sim.server->port(), "GET", path).json(); }
};

TEST(SettingsRoutes, EachAnswerComesAfterItsWriteAndTheLastWriteOfAKeyWins) {
  SettingsServer s;
  struct Step {
    const char* path;
    json body;
    json file;  // the settings file once the answer came
  };
  const std::vector<Step> steps = {
      {"/sim_settings", {{"fwVersion", "45"}}, {{"fwVersion", "45"}}},
      {"/sim_settings", {{"fwVersion", "46"}}, {{"fwVersion", "46"}}},
      {"/mic_gain", {{"micGain", 1.5}}, {{"fwVersion", "46"}, {"micGain", 1.5}}},
      {"/sim_settings",
       {{"failOta", true}, {"bgVideoEnabled", true}},
       {{"bgVideoEnabled", true}, {"failOta", true}, {"fwVersion", "46"}, {"micGain", 1.5}}},
      {"/mic_gain", {{"micGain", 0.5}}, {{"bgVideoEnabled", true}, {"failOta", true}, {"fwVersion", "46"}, {"micGain", 0.5}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.body.dump());
    EXPECT_EQ(s.post(step.path, step.body).at("status"), "ok");
    EXPECT_EQ(_load_sim_settings(SIM_SETTINGS_PATH), step.file);
  }
  const json shown = s.get("/sim_settings");
  EXPECT_EQ(shown.at("fwVersion"), "46");
  EXPECT_EQ(shown.at("failOta"), true);
  EXPECT_EQ(shown.at("bgVideoEnabled"), true);
}

TEST(SettingsRoutes, AVersionThatCannotBeWrittenIsAnsweredAsSuchAndStaysApplied) {
  SettingsServer s;
  std::ofstream("cache") << "a file where the folder should be";
  const json reply = s.post("/sim_settings", {{"fwVersion", "50"}});
  EXPECT_EQ(reply.at("status"), "error");
  EXPECT_TRUE(reply.at("error").get<std::string>().starts_with(
      "Applied but failed to persist: saving cache/simulator_settings.json failed: "))
      << reply.dump();
  std::lock_guard lock(s.sim.app.scene.lock);
  EXPECT_EQ(s.sim.app.scene.device.report_fw_version, (std::array<int, 4>{50, 32, 0, 0}));
}

}  // namespace
}  // namespace ostrelws
