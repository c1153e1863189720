#include "viewer/scene_control_routes.h"

#include <mutex>
#include <optional>
#include <vector>

#include "app/json_values.h"
#include "app/settings_store.h"
#include "base/debug_log.h"

namespace ostrelws {

using http::Request;
using http::Response;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {


Response clear_scene(AppState& app) {
  // The player stops first, so nothing it releases afterwards can draw on the cleared scene.
  app.replay.replay_manager.pause();
  app.replay.render_queue.drop_batches();
  app.replay.playback_paused = true;
  app.replay.playback_index = -1;
  {
    std::lock_guard lock(app.scene.lock);
    app.scene.reset();
    app.snapshot.invalidate();
  }
  app.log("Scene cleared via UI");
  return Response::status_ok();
}

Response focus(const json& body) {
  const auto ids = body.find("ids");
  if (ids == body.end() || !ids->is_array()) return Response::status_error("Missing ids");
  std::vector<int64_t> parsed;
  for (const json& id : *ids) {
    const auto value = id.is_boolean() ? std::nullopt : json_whole(id);
    if (!value) return Response::status_error("Invalid ids");
    parsed.push_back(static_cast<int64_t>(*value));
  }
  // The page draws the focus itself; the simulator only confirms what it was sent.
  const auto flag = body.find("focus");
  const bool focusing = flag != body.end() && json_truthy(*flag);
  return Response::json_in_order({{"status", "ok"}, {"focused", focusing ? json(parsed) : json::array()}});
}

Response clipping(AppState& app, const json& body) {
  const auto value = body.find("enabled");
  const bool enabled = value == body.end() || json_truthy(*value);
  {
    std::lock_guard lock(app.scene.lock);
    app.scene.clipping_enabled = enabled;
  }
  // On a worker: the answer may wait until the store's thread has written the change.
  app.settings_store.persist_sim_settings({.clipping_enabled = enabled});
  app.settings_store.flush();
  return Response::json_in_order({{"status", "ok"}, {"enabled", enabled}});
}

}  // namespace

void register_scene_control_routes(http::Router& router, AppState& app) {
  const http::RouteOptions json_body{.json_object_body = true};
  router.add_worker("POST", "/clear", [&app](Request&) { return clear_scene(app); });
  router.add_worker("POST", "/focus", [](Request& request) { return focus(request.json); }, json_body);
  router.add_worker("POST", "/clipping", [&app](Request& request) { return clipping(app, request.json); }, json_body);
}

}  // namespace ostrelws
