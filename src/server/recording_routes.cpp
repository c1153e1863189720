/*
 * Gives the dashboard its HTTP handlers around the command logger: listing logs, marking a moment,
 * switching recording, and renaming, deleting, protecting or revealing a file. All of them are
 * registered with add_worker and hold references into the application state, which must therefore
 * outlive the router. Handlers with a body read their names through name_field, and a refusal by
 * the logger becomes an error reply. A mark is accepted only while a session log is open; the file
 * operations have no such check here.
 */
#include "server/recording_routes.h"

#include <string>

#include <boost/asio/post.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/json_values.h"
#include "app/run_command.h"
#include "base/debug_log.h"
#include "recording/command_logger.h"
#include "recording/log_files.h"
#include "recording/mark_line.h"

namespace ostrelws {

using http::Request;
using http::Response;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {


// A name field as text; none when missing, null or empty.
std::optional<std::string> name_field(const json& body, const char* key) {
  const auto it = body.find(key);
  // The type is tested before get, which throws on a value that is not a string. So {"name": 5}
  // gives none, just as {"name": ""} does.
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

#if defined(__APPLE__)
std::vector<std::string> reveal_command(const std::filesystem::path& file) { return {"open", "-R", file.string()}; }
#else
// xdg-open has no way to select a file, so the folder that holds it is opened instead: for
// logs/a.jsonl the argument is logs.
std::vector<std::string> reveal_command(const std::filesystem::path& file) {
  return {"xdg-open", file.parent_path().string()};
}
#endif

}  // namespace

void register_recording_routes(http::Router& router, ServerContext& ctx) {
  const http::RouteOptions json_body{.json_object_body = true};
  boost::asio::thread_pool& workers = ctx.workers;
  CommandLogger& logger = ctx.app.command_logger;
  DebugLog& log = ctx.app.log;

  router.add_worker("GET", "/api/command_logs", [&logger](Request&) {
    // Starting from an explicit array makes an empty folder come out as [] and not as null.
    ordered_json list = ordered_json::array();
    for (const LogFileInfo& info : list_log_files(logger.dir())) list.push_back(log_file_json(info));
    return Response::json_in_order(list);
  });

  // A named moment of a test, at its place among the commands of the open log.
  router.add_worker(
      "POST", "/api/mark",
      [&logger, &log](Request& request) {
        const auto name = name_field(request.json, "name");
        if (!name || !is_mark_name(*name)) {
          return Response::detail("name must be 1 to 64 letters, digits, '-', '_' or '.', not starting with '.'", 422);
        }
        // The name is checked first, so a malformed one gets 422 whether or not a log is open; 409
        // means the name was fine but the event could not be logged.
        if (!logger.log_event(MARK_EVENT, mark_members(*name))) {
          return Response::detail("No session log is open (recording is stopped)", 409);
        }
        log(fmt::format("MARK: {}", *name));
        // The file name is asked for separately from log_event, so a stop handled by another
        // worker may come in between; the reply then carries an empty log name.
        return Response::json_in_order(
            {{"status", "ok"}, {"name", *name}, {"log", logger.get_current_log_file().value_or("")}});
      },
      json_body);

  router.add_worker("POST", "/api/record/start", [&logger, &log](Request&) {
    log("REQ: /api/record/start");
    const std::string name = logger.start_session();
    log(fmt::format("🔴 Recording started: {}", name));
    return Response::json_in_order({{"status", "ok"}, {"filename", name}});
  });

  router.add_worker("POST", "/api/record/stop", [&logger, &log](Request&) {
    log("REQ: /api/record/stop");
    logger.stop_session();
    log("⬜ Recording stopped");
    return Response::status_ok();
  });

  router.add_worker(
      "POST", "/api/logs/rename",
      [&logger](Request& request) {
        const auto old_name = name_field(request.json, "old_name");
        const auto new_name = name_field(request.json, "new_name");
        if (!old_name || !new_name) return Response::status_error("Missing name");
        if (!logger.rename_log(*old_name, *new_name)) return Response::status_error("Rename failed");
        return Response::status_ok();
      },
      json_body);

  router.add_worker(
      "POST", "/api/logs/delete",
      [&logger](Request& request) {
        const auto name = name_field(request.json, "name");
        if (!name) return Response::status_error("Missing name");
        return logger.delete_log(*name) ? Response::status_ok() : Response::status_error("Delete failed");
      },
      json_body);

  router.add_worker(
      "POST", "/api/logs/protect",
      [&logger](Request& request) {
        const auto name = name_field(request.json, "name");
        if (!name) return Response::status_error("Missing name");
        const auto flag = request.json.find("protect");
        // A body without protect counts as false. The call can give the file another name, so the
        // reply returns it for the page to use in later requests.
        const auto renamed = logger.protect_log(*name, flag != request.json.end() && json_truthy(*flag));
        if (!renamed) return Response::status_error("Protect failed");
        return Response::json_in_order({{"status", "ok"}, {"new_name", *renamed}});
      },
      json_body);

  router.add_worker(
      "POST", "/api/logs/reveal",
      [&workers, &logger](Request& request) {
        const auto name = name_field(request.json, "name");
        if (!name) return Response::status_error("Missing name");
        const auto path = reveal_log(*name, logger.dir());
        if (!path) return Response::status_error("Reveal failed");
        auto argv = reveal_command(*path);
        // Looked up before replying, because the command runs later and a missing program could no
        // longer be reported then.
        if (!find_program(argv[0])) return Response::status_error("Reveal failed");
        // Posted to the pool so that the reply does not wait for the file manager, which may take
        // up to the one minute limit. The job owns argv, since the handler's locals are gone by
        // the time it runs.
        boost::asio::post(workers, [argv = std::move(argv)] { run_command(argv, std::chrono::minutes(1)); });
        return Response::status_ok();
      },
      json_body);
}

}  // namespace ostrelws
