/*
 * Answers the HUD routes in one chain: the query is checked, a scene document is taken from the
 * running scene or the request body, and the renderer draws it with this server's pictures. The
 * result goes out as a PNG or is compared with a golden picture. A comparison stores its
 * difference picture in the shared HudComparisons and answers with a path, which the last route
 * resolves back to that picture.
 */
#include "viewer/hud_routes.h"

#include <charconv>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/number_text.h"
#include "codecs/png_codec.h"
#include "golden/picture_compare.h"
#include "render/render_scene.h"
#include "viewer/hud_sources.h"
#include "viewer/snapshot.h"
#include "viewer/snapshot_host.h"
#include "viewer/snapshot_text.h"

namespace ostrelws {
namespace {

using http::Request;
using http::Response;

// The defaults are what a request without a query gets: scale 1 over black.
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
    // The number must use up the whole text: "2x" stops at the x and is refused, as are an empty
    // text, which gives an error code, and "0" or "5", which are out of range.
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

RgbaImage hud_picture(AppState& app, TexturePictures& pictures, HudMemo& memo, const render::SceneDocument& doc,
                      const HudQuery& q) {
  // The options hold a plain pointer to this picture, so it has to live until render_scene
  // returns. Without a camera picture the pointer is null.
  std::optional<RgbaImage> camera;
  if (q.background == render::Background::camera) camera = camera_background(app);
  const render::RenderOptions options{q.scale, q.background, camera ? &*camera : nullptr};
  return render::render_scene(doc, hud_sources(app.scene, app.video_decoders, pictures, memo), options);
}

Response png_response(const RgbaImage& picture) {
  Response response = Response::bytes(encode_png_rgba(picture.pixels.data(), picture.w, picture.h), "image/png");
  // The same URL gives another picture as the scene changes, so no cache may keep it.
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

// The document exactly as a page receives it: what the page draws is what is drawn here.
render::SceneDocument current_document(AppState& app, const Request& request) {
  const auto header = request.headers.find("host");
  const HostPort origin = _host_port_from_request(header != request.headers.end() ? header->second : "");
  return render::parse_scene_document(_snapshot_to_json_text(*_scene_snapshot(app, origin.host, origin.port)));
}

// These texts spell the limits out by hand: 1..4 has to follow render::MAX_SCALE, which read_query
// checks against.
const char* const BAD_QUERY = "scale must be 1..4 and background black, grid or camera";
const char* const BAD_LIMITS = "tolerance must be 0..255 and max_differing a whole number from 0";
const char* const DIFFERENCE_PATH = "/api/hud/compare/";

// The comparison's limits from the query; none when a value is out of range.
std::optional<CompareLimits> read_limits(const Request& request) {
  // A limit the query leaves out keeps the default of CompareLimits.
  CompareLimits limits;
  if (const auto t = request.query.find("tolerance"); t != request.query.end()) {
    const auto value = whole_from_text(t->second);
    if (!value || *value < 0 || *value > 255) return std::nullopt;
    limits.tolerance = static_cast<int>(*value);
  }
  if (const auto m = request.query.find("max_differing"); m != request.query.end()) {
    const auto value = whole_from_text(m->second);
    if (!value || *value < 0) return std::nullopt;
    limits.max_differing = *value;
  }
  return limits;
}

// Nothing is kept until the body has decoded and the comparison has given a result, so a refused
// request pushes no older difference picture out. Both refusals answer 422 with the reason.
Response compare_with_golden(const RgbaImage& picture, const Request& request, const CompareLimits& limits,
                             HudComparisons& comparisons) {
  RgbaImage golden;
  try {
    golden = decode_rgba(request.body);
  } catch (const std::exception& e) {
    return Response::detail(std::string("The body must be a PNG picture: ") + e.what(), 422);
  }
  const auto result = compare_pictures(picture, golden, limits);
  if (!result) return Response::detail("The HUD picture is " + size_mismatch(picture, golden), 422);
  const std::string png = encode_png_rgba(result->difference.pixels.data(), result->difference.w, result->difference.h);
  // The number goes into the answer's path: picture 12 becomes /api/hud/compare/12.png, which
  // difference_number reads back.
  const int64_t number = comparisons.keep(png);
  return Response::json_in_order({{"match", result->match},
                                  {"differing", result->differing},
                                  {"psnr", result->psnr ? nlohmann::ordered_json(*result->psnr) : nullptr},
                                  {"difference", DIFFERENCE_PATH + std::to_string(number) + ".png"}});
}

// "12.png" -> 12.
std::optional<int64_t> difference_number(const std::string& file) {
  constexpr std::string_view SUFFIX = ".png";
  // The name must be longer than the suffix, so a bare ".png" is refused before the digits are
  // read.
  if (file.size() <= SUFFIX.size() || !file.ends_with(SUFFIX)) return std::nullopt;
  const std::string_view digits(file.data(), file.size() - SUFFIX.size());
  int64_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Leftover characters refuse the name: "12x.png" stops at the x. A negative number does parse,
  // but find has none to match, since numbers start at 1.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace

// The handlers capture these arguments by reference and run long after this function has returned,
// so all of them must outlive the router's use of the handlers.
void register_hud_routes(http::Router& router, AppState& app, TexturePictures& pictures, HudMemo& memo,
                         HudComparisons& comparisons) {
  router.add_worker("GET", "/api/hud.png", [&app, &pictures, &memo](Request& request) {
    const auto query = read_query(request);
    if (!query) return Response::detail(BAD_QUERY, 422);
    return png_response(hud_picture(app, pictures, memo, current_document(app, request), *query));
  });
  // The handler reads request.json, which is why the route asks for a JSON object as its body. The
  // scene comes from that document, while fonts, textures and the camera background still come
  // from this server.
  router.add_worker(
      "POST", "/api/hud.png",
      [&app, &pictures, &memo](Request& request) {
        const auto query = read_query(request);
        if (!query) return Response::detail(BAD_QUERY, 422);
        return png_response(hud_picture(app, pictures, memo, render::read_scene_document(request.json), *query));
      },
      http::RouteOptions{.json_object_body = true});
  router.add_worker("POST", "/api/hud/compare", [&app, &pictures, &memo, &comparisons](Request& request) {
    const auto query = read_query(request);
    if (!query) return Response::detail(BAD_QUERY, 422);
    // Query and limits are both checked before the frame is drawn, so a bad value costs no
    // rendering.
    const auto limits = read_limits(request);
    if (!limits) return Response::detail(BAD_LIMITS, 422);
    const RgbaImage picture = hud_picture(app, pictures, memo, current_document(app, request), *query);
    return compare_with_golden(picture, request, *limits, comparisons);
  });
  router.add_worker("GET", "/api/hud/compare/{file}", [&comparisons](Request& request) {
    // An unreadable name, a number never given out and a picture already pushed out all end in the
    // same 404.
    const auto number = difference_number(request.params.at("file"));
    const auto png = number ? comparisons.find(*number) : std::nullopt;
    if (!png) return Response::detail("No such difference picture (the last 16 are kept)", 404);
    Response response = Response::bytes(*png, "image/png");
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
  });
}

}  // namespace ostrelws
