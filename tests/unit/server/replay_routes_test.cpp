// The replay's seeks, steps and plays run on the worker pool, since a seek or a step back
// rebuilds the queue from the log's start: each answer still comes after its move, and
// moves sent one after another apply in that order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/request_gate.h"
#include "live_server.h"
#include "phone_commands.h"
#include "replay_log_lines.h"
#include "server/access_policy.h"
#include "server/replay_routes.h"
#include "test_client.h"

namespace ostrelws {
namespace {

TEST(ReplayRoutes, SeeksStepsAndPlaysApplyInTheOrderSent) {
  test::LiveServer sim{[](http::Router& router, ServerContext& ctx) {
    register_replay_routes(router, ctx);
    router.set_gate(std::make_shared<http::RequestGate>(make_gate_policy({}, ctx.link, ctx.app.log)));
  }};
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) lines.push_back(test::log_line(1.0 + i, phone::set_xy(1, i, 0), i));
  ReplayManager& manager = sim.app.replay.replay_manager;
  manager.install(test::parse_lines(lines));

  struct Move {
    const char* target;
    const char* body;
    int64_t index;  // where the replay stands once answered
    bool paused;
  };
  const std::vector<Move> moves = {
      {"/api/replay/seek?index=7", "", 7, true},
      {"/api/replay/step", R"({"direction": -1})", 6, true},
      {"/api/replay/step", R"({"direction": -1})", 5, true},
      {"/api/replay/seek?index=2", "", 2, true},
      {"/api/replay/step", R"({"direction": 1})", 3, true},
      {"/api/replay/play", R"({"index": 8})", 8, false},
      {"/api/replay/step", R"({"direction": -1})", 7, true},
  };
  http::test::HttpClient client(sim.server->port());
  for (const Move& move : moves) {
    SCOPED_TRACE(std::string(move.target) + " " + move.body);
    EXPECT_EQ(client.request("POST", move.target, move.body).json().at("status"), "ok");
    EXPECT_EQ(manager.current_batch_index(), move.index);
    EXPECT_EQ(manager.is_paused(), move.paused);
  }
}

}  // namespace
}  // namespace ostrelws
