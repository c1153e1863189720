#include "viewer/hud_routes.h"

#include <charconv>
#include <optional>
#include <string>

#include "codecs/png_codec.h"
#include "render/render_scene.h"
#include "viewer/hud_sources.h"
#include "viewer/snapshot.h"
#include "viewer/snapshot_host.h"
#include "viewer/snapshot_text.h"

namespace ostrelws {
namespace {

using http::Request;
using http::Response;

struct HudQuery {
  int scale = 1;
  render::Background background = render::Background::black;
};

// nullopt: a value outside what the route knows.
std::optional<HudQuery> read_query(const Request& request) {
  HudQuery q;
  if (const auto s = request.query.find("scale"); s != request.query.end()) {
    const std::string& text = s->second;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), q.scale);
    if (ec != std::errc() || end != text.data() + text.size() || q.scale < 1 || q.scale > render::MAX_SCALE) {
      return std::nullopt;
    }
  }
  if (const auto b = request.query.find("background"); b != request.query.end()) {
    if (b->second == "grid") {
      q.background = render::Background::grid;
    } else if (b->second == "camera") {
      q.background = render::Background::camera;
    } else if (b->second != "black") {
      return std::nullopt;
    }
  }
  return q;
}

Response hud_png(AppState& app, TexturePictures& pictures, HudMemo& memo, const render::SceneDocument& doc,
                 const HudQuery& q) {
  std::optional<RgbaImage> camera;
  if (q.background == render::Background::camera) camera = camera_background(app);
  const render::RenderOptions options{q.scale, q.background, camera ? &*camera : nullptr};
  const RgbaImage picture = render::render_scene(doc, hud_sources(app.scene, app.video_decoders, pictures, memo), options);
  Response response = Response::bytes(encode_png_rgba(picture.pixels.data(), picture.w, picture.h), "image/png");
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

const char* const BAD_QUERY = "scale must be 1..4 and background black, grid or camera";

}  // namespace

void register_hud_routes(http::Router& router, AppState& app, TexturePictures& pictures, HudMemo& memo) {
  router.add_worker("GET", "/api/hud.png", [&app, &pictures, &memo](Request& request) {
    const auto query = read_query(request);
    if (!query) return Response::detail(BAD_QUERY, 422);
    // The document exactly as a page receives it: what the page draws is what is drawn here.
    const auto header = request.headers.find("host");
    const HostPort origin = _host_port_from_request(header != request.headers.end() ? header->second : "");
    const std::string text = _snapshot_to_json_text(*_scene_snapshot(app, origin.host, origin.port));
    return hud_png(app, pictures, memo, render::parse_scene_document(text), *query);
  });
  router.add_worker(
      "POST", "/api/hud.png",
      [&app, &pictures, &memo](Request& request) {
        const auto query = read_query(request);
        if (!query) return Response::detail(BAD_QUERY, 422);
        return hud_png(app, pictures, memo, render::read_scene_document(request.json), *query);
      },
      http::RouteOptions{.json_object_body = true});
}

}  // namespace ostrelws
