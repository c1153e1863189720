/*
 * Connects the cache panel's requests to the preview maker, the desktop's file browser and the
 * inspector program. Previews are answered within the request, while the two external programs are
 * run as jobs on the worker pool, so their "ok" replies mean queued, not finished. How an
 * inspector run ended is told only in the debug log.
 */
#include "viewer/cache_routes.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include <boost/asio/post.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/run_command.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "viewer/cache_preview.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;
using http::Request;
using http::Response;

#if defined(__APPLE__)
constexpr const char* FILE_BROWSER = "open";
#elif defined(_WIN32)
constexpr const char* FILE_BROWSER = "explorer";
#else
constexpr const char* FILE_BROWSER = "xdg-open";
#endif

// The inspector may take a while over a large cache; it is killed only if it hangs.
constexpr auto INSPECTOR_TIME_LIMIT = std::chrono::minutes(5);
constexpr auto FILE_BROWSER_TIME_LIMIT = std::chrono::minutes(1);

// Both names looked up here must match the placeholders in the route pattern registered below. A
// failed preview becomes a plain-text reply carrying the status cache_preview chose.
Response preview_response(DebugLog& log, const fs::path& dir, const Request& request) {
  const CachePreview preview = cache_preview(log, dir, request.params.at("kind"), request.params.at("slot"));
  if (preview.status != 200) return Response::bytes(preview.error, "text/plain; charset=utf-8", preview.status);
  Response response;
  response.content_type = "image/png";
  response.file = preview.file;
  return response;
}

Response open_cache(boost::asio::thread_pool& workers, const fs::path& dir) {
  std::error_code ec;
  // Made absolute so that the reply shows a full path and the file browser does not depend on a
  // working directory.
  const fs::path path = fs::absolute(dir, ec);
  const auto program = find_program(FILE_BROWSER);
  if (!program) {
    nlohmann::ordered_json reply;
    reply["status"] = "error";
    reply["error"] = fmt::format("{} not found", FILE_BROWSER);
    reply["path"] = path.string();
    return Response::json_in_order(reply);
  }
  // Created first so that the browser has a folder to show even before anything was cached.
  fs::create_directories(path, ec);
  // The job owns its argument strings, because this function has usually returned by the time it
  // runs. The result of the command is not looked at.
  boost::asio::post(workers, [argv = std::vector<std::string>{*program, path.string()}] {
    run_command(argv, FILE_BROWSER_TIME_LIMIT);
  });
  return Response::json_in_order({{"status", "ok"}, {"path", path.string()}});
}

// Runs on a pool thread after the request was answered, so each outcome is logged instead of
// returned. The inspector is expected in the program's own folder.
void run_inspector(DebugLog& log, const fs::path& dir) {
  const fs::path inspector = program_dir() / "ostrel-inspect";
  log("CACHE: Running inspector " + inspector.string() + " on " + dir.string() + "/");
  if (!fs::exists(inspector)) {
    log("CACHE ERR: Inspector failed: " + inspector.string() + " not found");
    return;
  }
  if (run_command({inspector.string(), dir.string()}, INSPECTOR_TIME_LIMIT)) {
    log("CACHE: Inspector finished. Check " + (dir / "inspected").string() + "/ dir.");
  } else {
    log("CACHE ERR: Inspector failed: it exited with an error or ran too long");
  }
}

}  // namespace

// The handlers keep references to `log` and `workers`, which must outlive the router and the
// queued jobs; `dir` is copied into each handler and again into the inspector job.
void register_cache_routes(http::Router& router, DebugLog& log, const fs::path& dir,
                           boost::asio::thread_pool& workers) {
  router.add_worker("GET", "/api/cache/preview/{kind}/{slot}",
                    [&log, dir](Request& request) { return preview_response(log, dir, request); });
  router.add_worker("POST", "/open_cache", [&workers, dir](Request&) { return open_cache(workers, dir); });
  router.add_worker("POST", "/render_cache", [&log, &workers, dir](Request&) {
    boost::asio::post(workers, [&log, dir] { run_inspector(log, dir); });
    return Response::status_ok();
  });
}

}  // namespace ostrelws
