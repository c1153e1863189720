/*
 * Serves the dashboard page and its pictures, video and design assets from the folder "web" beside
 * the program. The page is built per request from its template with the release flag written in,
 * whereas assets are handed over as file paths with a media type. Fixed routes name their file in
 * code; the design route takes a path from the request, which contained_file must accept before
 * asset_file sees it.
 */
#include "viewer/dashboard_routes.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "base/text.h"
#include "base/util.h"

namespace ostrelws {

namespace fs = std::filesystem;
using http::Request;
using http::Response;

namespace {

constexpr const char* MISSING_TEMPLATE = "<html><body>Dashboard template missing</body></html>";

fs::path web_dir() { return program_dir() / "web"; }
fs::path assets_dir() { return web_dir() / "assets"; }

// Binary mode keeps the bytes as stored. An empty file gives an empty string, not none, so an
// emptied template is served empty rather than replaced by the fallback.
std::optional<std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Response asset_file(const fs::path& file, std::string media_type) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Response::bytes("", "text/plain", 404);
  Response response;
  response.content_type = std::move(media_type);
  response.file = file;
  return response;
}

}  // namespace

// Replaces the first marker with a script that sets window.__SIM_UI_RELEASE__ to true or false. A
// page without the marker comes back unchanged.
std::string inject_release_flag(std::string page, bool release) {
  const auto at = page.find(RELEASE_MARKER);
  if (at == std::string::npos) return page;
  const std::string script = std::string("<script>window.__SIM_UI_RELEASE__=") + (release ? "true" : "false") + ";</script>";
  return page.replace(at, std::char_traits<char>::length(RELEASE_MARKER), script);
}

// Resolves `relative` under `root` and returns it only if it is a regular file inside; every other
// case gives an empty path. Links and ".." are resolved before the comparison, so "../x.png" under
// "new-design" ends up beside that folder and is refused.
fs::path contained_file(const fs::path& root, const std::string& relative) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return {};
  // relative_path() drops a leading root, since joining an absolute path would replace `base`
  // altogether. A file that does not exist still resolves here and is turned down by the
  // regular-file test.
  const fs::path target = fs::weakly_canonical(base / fs::path(relative).relative_path(), ec);
  if (ec || fs::path(relative).is_absolute()) return {};
  // Compares whole path components, so a sibling such as "new-design-old" does not pass as lying
  // inside "new-design". Reaching the end of `base` means all of it is a prefix of the target.
  const auto [base_end, target_at] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
  if (base_end != base.end() || !fs::is_regular_file(target, ec)) return {};
  return target;
}

// Goes by the last extension, ignoring case: "Logo.PNG" is image/png and "app.js.map" is
// application/json. Unknown extensions fall back to a generic binary type.
std::string media_type_for(const fs::path& file) {
  static const std::map<std::string, std::string> types{
      {".css", "text/css"},         {".gif", "image/gif"},        {".html", "text/html"},
      {".ico", "image/x-icon"},     {".jpeg", "image/jpeg"},      {".jpg", "image/jpeg"},
      {".js", "text/javascript"},   {".json", "application/json"}, {".map", "application/json"},
      {".mjs", "text/javascript"},  {".mp4", "video/mp4"},        {".png", "image/png"},
      {".svg", "image/svg+xml"},    {".txt", "text/plain"},       {".webp", "image/webp"},
      {".woff", "font/woff"},       {".woff2", "font/woff2"},
  };
  const auto found = types.find(ascii_lower(file.extension().string()));
  return found == types.end() ? "application/octet-stream" : found->second;
}

void register_dashboard_routes(http::Router& router, AppState& app) {
  // Read again on every request so an edited template shows on reload; this copy stands
  // in when the file cannot be read.
  auto at_start = std::make_shared<const std::string>(
      read_text(web_dir() / "templates" / "dashboard.html").value_or(MISSING_TEMPLATE));
  // The handler shares ownership of the startup copy but holds `app` by reference, so `app` must
  // outlive the router.
  router.add_worker("GET", "/", [&app, at_start](Request&) {
    std::string page = read_text(web_dir() / "templates" / "dashboard.html").value_or(*at_start);
    Response response = Response::bytes(inject_release_flag(std::move(page), app.viewer.release_ui), "text/html; charset=utf-8");
    // Without these headers a browser could reuse a stored page and miss an edited template or a
    // changed release flag.
    response.headers = {{"Cache-Control", "no-store, no-cache, must-revalidate, max-age=0"},
                        {"Pragma", "no-cache"},
                        {"Expires", "0"}};
    return response;
  });

  // Both favicon paths lead to the same PNG, so even the .ico path is answered as image/png.
  const std::pair<const char*, const char*> named[] = {
      {"/asset/topbar_icon", "topbar_icon.png"}, {"/asset/header_logo", "header_logo.png"},
      {"/asset/footer_logo", "footer_logo.png"}, {"/favicon.ico", "favicon.png"},
      {"/favicon.png", "favicon.png"},
  };
  for (const auto& [path, file] : named) {
    router.add_worker("GET", path, [name = std::string(file)](Request&) { return asset_file(assets_dir() / name, "image/png"); });
  }
  router.add_worker("GET", "/asset/bg_video", [](Request&) {
    return asset_file(assets_dir() / "city_walk_video_generation.mp4", "video/mp4");
  });
  router.add_worker("GET", "/asset/new-design/{asset_path*}", [](Request& request) {
    const fs::path file = contained_file(assets_dir() / "new-design", request.params.at("asset_path"));
    // A refused path and a missing file get the same empty 404.
    if (file.empty()) return Response::bytes("", "text/plain", 404);
    return asset_file(file, media_type_for(file));
  });
}

}  // namespace ostrelws
