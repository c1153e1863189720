/*
 * Answers texture requests by parsing the slot, asking slot_picture for the body and choosing
 * cache headers by whether the picture is dynamic. Static pictures are cached for a year under the
 * URL's digest, while dynamic ones are not stored.
 */
#include "viewer/texture_routes.h"

#include <charconv>
#include <optional>
#include <string>

#include "base/util.h"
#include "viewer/texture_bytes.h"
#include "viewer/texture_lookup.h"

namespace ostrelws {
namespace {

constexpr const char* STATIC_CACHE_CONTROL = "public, max-age=31536000, immutable";

// Accepts a complete decimal int only; "3a" or an overflowing number ends as a 404.
std::optional<int> parse_slot(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ByteView as_bytes(const std::string& s) { return ByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

http::Response not_found() { return http::Response::bytes("", "text/plain", 404); }

http::Response serve_texture(AppState& app, TexturePictures& pictures, const http::Request& request) {
  const auto slot = parse_slot(request.params.at("slot"));
  if (!slot) return not_found();
  const std::string& digest = request.params.at("digest");
  auto picture = slot_picture(app.scene, app.video_decoders, pictures, *slot, digest);
  if (!picture) return not_found();
  TextureBody& found = picture->found;
  if (found.body.empty()) {
    // A dynamic slot may get its picture later, so it answers with a valid transparent image
    // meanwhile; an empty static slot is a 404.
    if (!picture->dynamic) return not_found();
    found = {dynamic_placeholder_png(), "image/png"};
  }
  // The body is moved out of found here, so the dynamic tag below must be hashed from
  // response.body.
  http::Response response = http::Response::bytes(std::move(found.body), found.media_type);
  if (picture->dynamic) {
    response.headers.emplace_back("Cache-Control", "no-store");
    // The URL's digest was not compared for a dynamic slot, so the tag comes from the bytes
    // actually sent.
    response.headers.emplace_back("ETag", "\"" + _short_digest(as_bytes(response.body)) + "\"");
  } else {
    response.headers.emplace_back("Cache-Control", STATIC_CACHE_CONTROL);
    response.headers.emplace_back("ETag", "\"" + digest + "\"");
  }
  return response;
}

}  // namespace

void register_texture_routes(http::Router& router, AppState& app, TexturePictures& pictures) {
  router.add_worker("GET", "/texture/{slot}/{digest}",
                    [&app, &pictures](http::Request& request) { return serve_texture(app, pictures, request); });
}

}  // namespace ostrelws
