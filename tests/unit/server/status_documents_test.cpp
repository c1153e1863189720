// The status documents as the real server answers them: every key in its order and the
// text of every value that does not depend on the host or the time.
#include <cmath>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/util.h"
#include "live_server.h"
#include "scene/scene.h"
#include "server/control_routes.h"
#include "server/link_diagnostics.h"
#include "server/link_routes.h"
#include "server/status_routes.h"
#include "test_client.h"

namespace ostrelws {
namespace {

using nlohmann::ordered_json;

// Hands its routes to the base constructor, which registers them before the server starts to
// listen, so a request can't arrive ahead of its route.
struct StatusServer : test::LiveServer {
  StatusServer()
      : test::LiveServer([](http::Router& router, ServerContext& ctx) {
          register_status_routes(router, ctx);
          register_control_routes(router, ctx);
        }) {}

  // Blocks the test until the reply is there. Don't call it while holding scene.lock: a handler
  // that takes the same lock would wait for the test while the test waits for it.
  http::test::Reply get(const std::string& target) { return http::test::fetch(server->port(), "GET", target); }
};

TEST(SimStateDocument, KeysAndValuesAsTheControlsSetThem) {
  StatusServer sim;
  // Compares the raw body, so key order and number format count too: ambientLux and micGain keep
  // their .0, the brightness values are integers.
  EXPECT_EQ(sim.get("/sim_state").body,
            R"({"ambientLux":150.0,"autoBrightnessEnabled":false,"autoBrightnessGain":120,"brightness":150,)"
            R"("displayOn":true,"isRecording":false,"micGain":1.0,"poweredOn":true,"viewerMode":false})");
  {
    std::lock_guard lock(sim.app.scene.lock);
    Scene& scene = sim.app.scene;
    // Each value set here differs from the one in the first body, so a field that is not passed
    // through shows up. 321.5 and 2.5 are exact in binary and print without rounding digits.
    scene.device.powered_on = false;
    scene.device.display_on = false;
    scene.device.brightness = 77;
    scene.device.ambient_lux = 321.5;
    scene.device.auto_brightness_enabled = true;
    scene.device.auto_brightness_gain = 64;
    scene.device.mic_gain = 2.5;
  }
  sim.app.viewer.viewer_mode = true;
  EXPECT_EQ(sim.get("/sim_state").body,
            R"({"ambientLux":321.5,"autoBrightnessEnabled":true,"autoBrightnessGain":64,"brightness":77,)"
            R"("displayOn":false,"isRecording":false,"micGain":2.5,"poweredOn":false,"viewerMode":true})");
}

TEST(StatusDocument, KeysInTheirOrderWithTheParserAndViewDiagnostics) {
  StatusServer sim;
  {
    std::lock_guard lock(sim.app.scene.lock);
    Scene& scene = sim.app.scene;
    scene.device.brightness = 90;
    scene.device.display_on = false;
    // The timestamps that go with these fields are left alone, which is why the ages in the
    // expected text are null.
    ParserDiagnostics& d = scene._dbg;
    d.ops_processed = 12;
    // JSON has no hexadecimal, so 0x13 is expected as 19 and 0x81 below as 129.
    d.last_op = 0x13;
    d.op_hist = {0x13, 0x01};
    d.pending_buf_len = 5;
    d.sysinfo_req_type = 1;
    d.sysinfo_misc = 0x81;
    d.sysinfo_action = "CACHEINFO";
    d.sysinfo_reply = "CACHE_STATUS";
    d.sysinfo_count = 2;
    // Each pair becomes an object: {1, 0x81} is shown as {"req":1,"misc":129}.
    d.sysinfo_hist = {{0, 0}, {1, 0x81}};
  }
  sim.app.replay.playback_index = 4;
  // Two wake-ups of the loop a moment ago, 1 and 30 ms late.
  sim.ctx.loop_lag.add(monotonic_s(), 1.0);
  // With two samples the median is the lower one, 1.0, not the mean of 15.5, and the 99th
  // percentile is the higher, 30.0. They are stamped with the current time because old wake-ups
  // drop out of the figures.
  sim.ctx.loop_lag.add(monotonic_s(), 30.0);
  {
    // The snapshot has a mutex of its own; the scene's lock does not cover it.
    std::lock_guard lock(sim.app.snapshot.mutex);
    sim.app.snapshot._snapshot_lock_misses = 3;
    sim.app.snapshot._snapshot_diag_count = 9;
    // The document shows only the sizes of this snapshot: 3 entries in order and 2 in objects.
    sim.app.snapshot.last_snapshot =
        std::make_shared<const ordered_json>(ordered_json{{"order", {1, 2, 3}}, {"objects", {{"1", 0}, {"2", 0}}}});
  }

  const auto reply = sim.get("/status");
  // Stops here on a failed request, since parsing a body that is not JSON would throw and hide the
  // status.
  ASSERT_EQ(reply.status, 200);
  ordered_json doc = ordered_json::parse(reply.body);
  // What depends on the host and the link model's clock is checked apart.
  EXPECT_TRUE(doc.at("connectIp").is_string());
  // No phone is connected, so the diagnostics read now should still equal those in the reply.
  EXPECT_EQ(doc.at("ws_diag"), to_json(sim.ctx.phones.diag_copy()));
  EXPECT_EQ(doc.at("link").at("profile"), link_document(sim.ctx).at("profile"));
  // Assigning to an existing key of an ordered_json keeps its position, so the comparison below
  // still checks where these three stand. The at() calls above have already thrown if one was
  // missing.
  doc["connectIp"] = "HOST";
  doc["ws_diag"] = "DIAG";
  doc["link"] = "LINK";
  EXPECT_EQ(doc.dump(),
            R"({"ticks_sent":0,"seconds_since_last_tick_sent":null,"rx_bytes":0,"seconds_since_last_rx":null,)"
            R"("scene_objects":5,"scene_draw_order":1,"connected":false,"clientCount":0,"connectIp":"HOST",)"
            R"("viewClientCount":0,"brightness":90,"displayOn":false,"scene_last_cmd_age_s":null,"ws_diag":"DIAG",)"
            R"("link":"LINK","parser_dbg":{"pending_buf_len":5,"ops_processed":12,"last_op":19,)"
            R"("last_op_age_s":null,"op_hist":[19,1],"sysinfo":{"req_type":1,"misc":129,"action":"CACHEINFO",)"
            R"("reply":"CACHE_STATUS","count":2,"age_s":null,"hist":[{"req":0,"misc":0},{"req":1,"misc":129}]}},)"
            R"("playbackIndex":4,"playbackPaused":true,"view_diag":{"snapshot_lock_misses":3,)"
            R"("snapshot_diag_count":9,"last_snapshot_order_len":3,"last_snapshot_objects_len":2,)"
            R"("renderer":"web-only"},"loop_lag":{"median_ms":1.0,"p99_ms":30.0,"samples":2}})");
}

// Ages are seconds to the millisecond, measured from the wall clock at the request.
TEST(StatusDocument, AgesOfWhatHappened) {
  StatusServer sim;
  // The stamps have to come from the wall clock, as the ages are measured against it;
  // monotonic_s() would not fit.
  const double now = wall_time_s();
  {
    std::lock_guard lock(sim.app.scene.lock);
    // The ages 100, 20 and 3 lie further apart than the tolerance of 5 can bridge, so swapped
    // fields would fail. The tolerance allows for a slow request.
    sim.app.scene.last_cmd_time = now - 100.0;
    sim.app.scene._dbg.last_op_ts = now - 20.0;
    sim.app.scene._dbg.sysinfo_ts = now - 3.0;
  }
  const ordered_json doc = ordered_json::parse(sim.get("/status").body);
  EXPECT_NEAR(doc.at("scene_last_cmd_age_s").get<double>(), 100.0, 5.0);
  EXPECT_NEAR(doc.at("parser_dbg").at("last_op_age_s").get<double>(), 20.0, 5.0);
  EXPECT_NEAR(doc.at("parser_dbg").at("sysinfo").at("age_s").get<double>(), 3.0, 5.0);
  const double age = doc.at("scene_last_cmd_age_s").get<double>();
  // Rounding to the millisecond again must change nothing: 100.012 stays as it is, while an
  // unrounded 100.01234 would become 100.012 and fail.
  EXPECT_DOUBLE_EQ(age, std::round(age * 1000.0) / 1000.0);
}

}  // namespace
}  // namespace ostrelws
