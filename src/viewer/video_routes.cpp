/*
 * Returns a copy of a slot's stream buffer, with the offsets and preamble length kept beside it as
 * headers. An unknown or malformed slot gets an empty body and the default header values rather
 * than an error.
 */
#include "viewer/video_routes.h"

#include <charconv>
#include <mutex>
#include <optional>
#include <string>

#include "scene/scene.h"

namespace ostrelws {
namespace {

// -1 marks an absent offset, since 0 is a valid position.
std::string offset_text(const std::optional<std::size_t>& offset) {
  return offset ? std::to_string(*offset) : "-1";
}

http::Response serve_video_stream(AppState& app, const http::Request& request) {
  const std::string& text = request.params.at("slot");
  int slot = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), slot);
  std::string body;
  std::string idr = "-1";
  std::string boundary = "-1";
  std::size_t preamble = 0;
  // Without this check "abc" would look up slot 0 and "7x" slot 7.
  if (ec == std::errc() && end == text.data() + text.size()) {
    // Bytes and offsets are read under one lock, so the headers describe exactly the body sent.
    std::lock_guard lock(app.scene.lock.for_reading);
    if (const VideoSlot* video = app.scene.videos.find(slot)) {
      body.assign(video->stream.begin(), video->stream.end());
      idr = offset_text(video->idr_offset);
      boundary = offset_text(video->au_boundary);
      // Only the length is reported; 0 stands for no preamble as well as an empty one.
      preamble = video->preamble ? video->preamble->size() : 0;
    }
  }
  http::Response response = http::Response::bytes(std::move(body), "application/octet-stream");
  response.headers.emplace_back("X-Idr-Offset", idr);
  response.headers.emplace_back("X-Au-Boundary", boundary);
  response.headers.emplace_back("X-Preamble-Len", std::to_string(preamble));
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

}  // namespace

void register_video_routes(http::Router& router, AppState& app) {
  router.add_worker("GET", "/api/video_stream/{slot}",
                    [&app](http::Request& request) { return serve_video_stream(app, request); });
}

}  // namespace ostrelws
