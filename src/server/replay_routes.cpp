/*
 * Turns the dashboard's replay requests into calls on the replay manager, and keeps the state
 * around it in step: fast mode, the paused flag, the scene's playback mode and the list of loaded
 * commands. Loading fills the list and resets the scene; playing, seeking and stepping enter fast
 * mode; pausing and closing leave it. The list and the scene are touched under the scene lock,
 * which is released before a reply is built or a packet is sent. Loading, playing, seeking and
 * stepping run on workers.
 */
#include "server/replay_routes.h"

#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/json_values.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "recording/log_names.h"
#include "recording/replay_path.h"
#include "scene/system_state.h"
#include "server/phone_link.h"

namespace ostrelws {

namespace asio = boost::asio;
using http::Request;
using http::Response;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {


// Bodies these routes read are optional; an empty one counts as {}.
std::optional<json> optional_body(const Request& request) {
  // A body of nothing but white space would fail to parse, so it is treated as empty before the
  // parser sees it.
  if (request.body.find_first_not_of(" \t\r\n") == std::string::npos) return json::object();
  // With exceptions turned off, malformed text comes back as a discarded value. Valid JSON that is
  // not an object, such as [1], is refused too, so callers can look up keys in the result.
  json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return std::nullopt;
  return body;
}

std::optional<int64_t> whole_value(const json& value) {
  // Turned away first, so that true cannot pass as the number 1.
  if (value.is_boolean()) return std::nullopt;
  const auto number = json_whole(value);
  return number ? std::optional<int64_t>(static_cast<int64_t>(*number)) : std::nullopt;
}

void set_playback_mode(AppState& app, bool on) {
  std::lock_guard lock(app.scene.lock);
  app.scene.playback_mode = on;
}

// The seek shared by /seek and /play: a row of the replay list, never below -1.
Response seek_to_row(AppState& app, int64_t row) {
  ReplayManager& manager = app.replay.replay_manager;
  if (!manager.has_steps()) return Response::status_error("No commands loaded");
  // Rows of the list and steps of the manager are numbered separately, so the row is translated
  // first. The reply's index is the step, which can differ from the row sent.
  const int64_t step = manager.step_for_row(row);
  app.replay.fast_mode.enter();
  manager.seek(step);
  app.replay.playback_paused = true;
  return Response::json_in_order({{"status", "ok"}, {"index", step}});
}

// Without a row, playing goes on from the current position. The row's seek marks the replay
// paused, so the flag has to be cleared after it and not before.
Response play_from(AppState& app, std::optional<int64_t> row) {
  app.replay.fast_mode.enter();
  if (row) {
    const Response seek = seek_to_row(app, *row);
    app.log(fmt::format("REPLAY_PLAY: seek to {} -> {}", *row, seek.body));
  }
  // Cleared before the player runs: a short log can end, and mark itself paused, at once.
  app.replay.playback_paused = false;
  // A refusal means nothing is loaded, so the flag cleared just above is set again.
  if (!app.replay.replay_manager.play()) {
    app.replay.playback_paused = true;
    app.log("REPLAY_PLAY: no steps loaded -> ignoring play");
    return Response::status_error("No replay loaded");
  }
  return Response::status_ok();
}

Response load_log(AppState& app, const json& body) {
  const auto field = body.find("path");
  if (field == body.end() || !field->is_string() || field->get<std::string>().empty()) {
    return Response::status_error("Missing path");
  }
  // The path comes from a page: only the recorder's own files may be read.
  const auto path = replay_log_path(app.command_logger.dir(), field->get<std::string>());
  // No path means the name was refused, and the file is not opened.
  if (!path) return Response::status_error("Path is outside the log folder");
  std::vector<ordered_json> display;
  try {
    // Loading comes before any change to the list or the scene, so a file that cannot be read
    // leaves both as they were and its error text becomes the reply.
    display = app.replay.replay_manager.load(*path);
  } catch (const std::exception& e) {
    return Response::status_error(e.what());
  }
  {
    // The new list, the reset and the mode change share one lock, so another holder of it sees
    // them together or not at all. The mode is set after the reset, so it holds whatever the reset
    // does to it.
    std::lock_guard lock(app.scene.lock);
    app.replay.loaded_commands.assign(display.begin(), display.end());
    app.scene.reset();
    app.scene.playback_mode = true;
  }
  app.log(fmt::format("REPLAY_LOAD: {} ({} commands)", path->string(), display.size()));
  return Response::json_in_order({{"status", "ok"}, {"count", display.size()}, {"commands", display}});
}

Response change_speed(AppState& app, const json& body) {
  const auto field = body.find("speed");
  // A missing speed means 1.0, while a number sent as text is refused: 2 is accepted, "2" is not.
  const json sent = field != body.end() ? *field : json(1.0);
  if (!sent.is_number()) return Response::status_error("Invalid speed: not a number");
  const double speed = sent.get<double>();
  app.replay.replay_manager.set_speed(speed);
  // Echoes the value as it was sent, so 2 comes back as 2 and not as 2.0. It is not read back from
  // the manager.
  return Response::json_in_order({{"status", "ok"}, {"speed", sent}});
}

Response step_once(AppState& app, const Request& request) {
  const auto body = optional_body(request);
  if (!body) return Response::detail("Request body must be a JSON object", 422);
  // Later sources override earlier ones: the default 1, then the query, then direction in the
  // body, then dir. So ?direction=1 with {"dir": -1} steps by -1. A later value that cannot be
  // read also replaces a good earlier one, and the request is refused.
  std::optional<int64_t> direction = 1;
  if (const auto q = request.query.find("direction"); q != request.query.end()) {
    direction = whole_number_text(q->second);
  }
  for (const char* key : {"direction", "dir"}) {
    if (const auto it = body->find(key); it != body->end()) direction = whole_value(*it);
  }
  if (!direction) return Response::status_error("Invalid direction");
  app.replay.fast_mode.enter();
  app.replay.replay_manager.step(*direction);
  app.replay.playback_paused = true;
  return Response::json_in_order({{"status", "ok"}, {"direction", *direction}});
}

asio::awaitable<Response> close_replay(ServerContext& ctx) {
  AppState& app = ctx.app;
  app.replay.replay_manager.close();
  app.replay.fast_mode.leave();
  app.replay.playback_paused = true;
  Bytes status;
  {
    std::lock_guard lock(app.scene.lock);
    app.replay.loaded_commands.clear();
    app.scene.reset();
    app.scene.playback_mode = false;
    app.replay.playback_index = -1;
    // Built from the scene just reset, while the lock is still held. Sending waits until the block
    // has ended, because a co_await inside it would keep the mutex locked while the coroutine is
    // suspended.
    status = make_current_system_status(app.scene.device);
    app.snapshot.invalidate();
  }
  co_await broadcast_to_phones(ctx, std::move(status));
  co_return Response::status_ok();
}

// Unlike closing, this keeps the loaded commands and the position in the list, so a play without
// an index can follow.
Response pause_replay(AppState& app) {
  app.replay.replay_manager.pause();
  app.replay.fast_mode.leave();
  app.replay.playback_paused = true;
  set_playback_mode(app, false);
  return Response::status_ok();
}

// Nothing is being cached here: loading, progress and ready are constants and both frame counts
// are the same number, so a page that polls sees a finished cache at once.
Response cache_status(const AppState& app) {
  const size_t batches = app.replay.replay_manager.batch_count();
  return Response::json_in_order({{"loading", false},
                                   {"progress", 1.0},
                                   {"total_frames", batches},
                                   {"cached_frames", batches},
                                   {"cache_size_mb", 0},
                                   {"ready", true}});
}

// The page that opens after a load (or after --playback) fetches the list it did not receive.
Response loaded_list(AppState& app) {
  json commands = json::array();
  {
    std::lock_guard lock(app.scene.lock);
    // Copied under the lock, so that the reply can be put together after it is released.
    commands = app.replay.loaded_commands;
  }
  const size_t count = commands.size();
  const std::string name = app.replay.replay_manager.loaded_name();
  return Response::json_in_order({{"status", "ok"},
                                  {"count", count},
                                  {"name", name.empty() ? ordered_json(nullptr) : ordered_json(name)},
                                  {"commands", std::move(commands)}});
}

}  // namespace

void register_replay_routes(http::Router& router, ServerContext& ctx) {
  AppState& app = ctx.app;
  const http::RouteOptions json_body{.json_object_body = true};

  router.add_worker(
      "POST", "/api/replay/load", [&app](Request& request) { return load_log(app, request.json); }, json_body);

  router.add(
      "POST", "/api/replay/speed",
      [&app](Request& request) -> asio::awaitable<Response> { co_return change_speed(app, request.json); }, json_body);

  // A seek or a step back rebuilds the scene's queue from the log's start: on a worker.
  router.add_worker("POST", "/api/replay/step", [&app](Request& request) { return step_once(app, request); });

  router.add("POST", "/api/replay/close", [&ctx](Request&) -> asio::awaitable<Response> { return close_replay(ctx); });

  router.add_worker(
      "POST", "/api/replay/seek",
      [&app](Request& request) {
        // at throws on a missing key, so this line depends on index being listed in required_query
        // below.
        const auto row = whole_number_text(request.query.at("index"));
        if (!row) return Response::status_error("Invalid index: " + request.query.at("index"));
        return seek_to_row(app, *row);
      },
      http::RouteOptions{.required_query = {"index"}});

  router.add_worker("POST", "/api/replay/play", [&app](Request& request) {
    const auto body = optional_body(request);
    if (!body) return Response::detail("Request body must be a JSON object", 422);
    std::optional<int64_t> row;
    // A null index counts as absent and plays on from the current position; one that is present
    // but not a whole number is refused.
    if (const auto it = body->find("index"); it != body->end() && !it->is_null()) {
      row = whole_value(*it);
      if (!row) return Response::status_error("Invalid index");
    }
    return play_from(app, row);
  });

  router.add("POST", "/api/replay/pause",
             [&app](Request&) -> asio::awaitable<Response> { co_return pause_replay(app); });

  router.add_worker("POST", "/api/replay/play_all", [&app](Request&) {
    // Checked before play_from, which would enter fast mode before finding out that there is
    // nothing to play.
    if (!app.replay.replay_manager.has_steps()) return Response::status_error("No commands");
    return play_from(app, -1);
  });

  router.add_worker("GET", "/api/replay/commands", [&app](Request&) { return loaded_list(app); });

  router.add("GET", "/api/replay/cache_status",
             [&app](Request&) -> asio::awaitable<Response> { co_return cache_status(app); });
}

}  // namespace ostrelws
