/*
 * Registers the snapshot routes on a router and calls their handlers directly, with no server or
 * socket, then checks the JSON they answer with. One route returns the whole document with texture
 * addresses built from the request's host, the other a short sample with totals. Every test
 * prepares the scene before making its request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/router.h"
#include "snapshot_test_util.h"
#include "viewer/snapshot_routes.h"

namespace ostrelws {
namespace {

using json = nlohmann::ordered_json;

// Looks the route up as a GET and runs its handler on the calling thread. std::get throws if the
// route holds another kind of handler. An empty host_header leaves the header out altogether, and
// the name is stored in lower case.
http::Response get(http::Router& router, const std::string& path, const std::string& host_header = "") {
  const http::RouteLookup lookup = router.find("GET", path);
  EXPECT_EQ(lookup.outcome, http::RouteLookup::Outcome::Found);
  http::Request request;
  request.method = "GET";
  request.target = path;
  request.path = path;
  if (!host_header.empty()) request.headers["host"] = host_header;
  return std::get<http::WorkerHandler>(lookup.route->handler)(request);
}

TEST(SnapshotRoutes, ApiSnapshotUsesTheRequestHostForTextureUrls) {
  AppState app;
  DrawObject& obj = test::add_object(app.scene, 5, OBJ_TYPE_RECT);
  obj.texture_slot = 12;
  app.scene.textures.show(12, {.digest = "0123456789abcdef", .mime = "image/png"});
  http::Router router;
  register_snapshot_routes(router, app);

  const http::Response response = get(router, "/api/scene_snapshot", "10.0.0.5:9100");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type, "application/json; charset=utf-8");
  EXPECT_EQ(json::parse(response.body)["objects"]["5"]["textureUrl"],
            "http://10.0.0.5:9100/texture/12/0123456789abcdef");
}

TEST(SnapshotRoutes, DebugSnapshotSamplesTheDocument) {
  AppState app;
  for (uint16_t id = 1; id <= 12; ++id) test::add_object(app.scene, id, OBJ_TYPE_RECT);
  // The texture goes on object 1 because only the first five records are sampled, and the address
  // check needs one of them.
  app.scene.tree.objects[1].texture_slot = 12;
  app.scene.textures.show(12, {.digest = "0123456789abcdef", .mime = "image/png"});
  http::Router router;
  register_snapshot_routes(router, app);

  const json reply = json::parse(get(router, "/debug/snapshot").body);
  EXPECT_EQ(reply["success"], true);
  // The counts cover the full document, while the samples stop at ten ids and five records.
  EXPECT_EQ(reply["order_count"], 12);
  EXPECT_EQ(reply["objects_count"], 12);
  EXPECT_EQ(reply["sample_order"], json::parse("[1,2,3,4,5,6,7,8,9,10]"));
  std::vector<std::string> sampled;
  for (const auto& [id, record] : reply["sample_objects"].items()) sampled.push_back(id);
  EXPECT_EQ(sampled, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // Always built for the default address, whatever the request's.
  EXPECT_EQ(reply["sample_objects"]["1"]["textureUrl"], "http://127.0.0.1:8765/texture/12/0123456789abcdef");
  EXPECT_EQ(reply["viewport"]["w"], 640.0);
  EXPECT_EQ(reply["stats"]["objects"]["RECT"], 12);
}

}  // namespace
}  // namespace ostrelws
