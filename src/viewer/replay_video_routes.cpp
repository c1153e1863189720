#include "viewer/replay_video_routes.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/file_bytes.h"
#include "viewer/offline_render.h"

namespace ostrelws {
namespace {

using http::Request;
using http::Response;
using nlohmann::json;

// nullopt: a field of the wrong kind.
std::optional<VideoRequest> read_request(const json& body) {
  VideoRequest request;
  const auto whole = [&body](const char* key, int& out) {
    const auto it = body.find(key);
    if (it == body.end()) return true;
    if (!it->is_number_integer()) return false;
    const int64_t value = it->get<int64_t>();
    // Clamped so that the conversion cannot overflow; the span's checks refuse what is out of range.
    out = static_cast<int>(std::clamp<int64_t>(value, -1, 1'000'000));
    return true;
  };
  const auto real = [&body](const char* key, std::optional<double>& out) {
    const auto it = body.find(key);
    if (it == body.end()) return true;
    if (!it->is_number()) return false;
    out = it->get<double>();
    return true;
  };
  std::optional<double> from;
  if (!whole("fps", request.fps) || !whole("scale", request.scale) || !real("from", from) || !real("to", request.to)) {
    return std::nullopt;
  }
  request.from = from.value_or(0.0);
  return request;
}

// A fresh empty file in the temporary folder for the muxer, which needs a file to seek in;
// removed with the object.
struct TemporaryFile {
  std::filesystem::path path;

  TemporaryFile() {
    std::string name = (std::filesystem::temp_directory_path() / "ostrel-video-XXXXXX.mp4").string();
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot make a temporary file");
    ::close(fd);
    path = name;
  }
  ~TemporaryFile() {
    std::error_code ignored;  // a file left behind is only litter in the temporary folder
    std::filesystem::remove(path, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
};

// "session_x.txt" -> "session_x.mp4", in characters a download header carries as they are.
std::string video_name(const std::string& log_name) {
  std::string stem = std::filesystem::path(log_name).stem().string();
  for (char& c : stem) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (!plain) c = '_';
  }
  return (stem.empty() ? std::string("session") : stem) + ".mp4";
}

// Holds the one export place while an export runs.
struct ExportPlace {
  std::atomic<bool>& taken;
  ~ExportPlace() { taken = false; }
};

Response export_loaded(AppState& app, const VideoRequest& request) {
  ReplayLog log = app.replay.replay_manager.loaded_log();
  if (log.steps.empty()) return Response::detail("No log loaded", 404);
  const std::string name = video_name(log.name);
  OfflineReplay replay(std::move(log), nullptr);
  const auto span = video_span(replay.duration(), request);
  if (const auto* error = std::get_if<std::string>(&span)) return Response::detail(*error, 422);
  const TemporaryFile file;
  std::string mp4;
  try {
    export_video(replay, std::get<render::VideoSpan>(span), request.scale, file.path,
                 [](int64_t, int64_t) { return true; });
    auto bytes = read_file_bytes(file.path, std::numeric_limits<std::uintmax_t>::max());
    if (!bytes) throw std::runtime_error("cannot read the video back from " + file.path.string());
    mp4 = std::move(*bytes);
  } catch (const std::exception& e) {
    app.log(fmt::format("VIDEO_EXPORT: {}", e.what()));
    return Response::detail(fmt::format("The video could not be made: {}", e.what()), 500);
  }
  Response response = Response::bytes(std::move(mp4), "video/mp4");
  response.headers.emplace_back("Content-Disposition", fmt::format("attachment; filename=\"{}\"", name));
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

}  // namespace

void register_replay_video_routes(http::Router& router, AppState& app) {
  // Each export takes a worker and several encoder threads for seconds: one at a time.
  auto running = std::make_shared<std::atomic<bool>>(false);
  router.add_worker(
      "POST", "/api/replay/export_video",
      [&app, running](Request& request) {
        const auto video = read_request(request.json);
        if (!video) return Response::detail("fps and scale must be whole numbers, from and to numbers", 422);
        if (running->exchange(true)) return Response::detail("A video is being exported", 409);
        const ExportPlace place{*running};
        return export_loaded(app, *video);
      },
      http::RouteOptions{.json_object_body = true});
}

}  // namespace ostrelws
