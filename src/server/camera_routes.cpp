/*
 * Serves two JPEG pictures over HTTP and takes in a stream of them over a WebSocket. The preview
 * is copied from the scene's device under the scene lock. The stream goes into the viewer state:
 * the socket handler stores the newest frame under camera_bg_mutex, and GET /viewer_camera_frame
 * copies it out under the same mutex. When the socket ends the frame is dropped, so that GET
 * answers 404 until another one arrives.
 */
#include "server/camera_routes.h"

#include <mutex>
#include <string>

#include <fmt/format.h>

#include "http/websocket.h"
#include "base/debug_log.h"
#include "scene/scene.h"
#include "server/viewer_sync.h"

namespace ostrelws {

namespace {

// An empty string stands for "no picture", so callers can copy under their lock and leave the
// choice between 200 and 404 to this function.
http::Response jpeg_or_404(std::string jpeg) {
  if (jpeg.empty()) return http::Response::bytes("", "text/plain", 404);
  return http::Response::bytes(std::move(jpeg), "image/jpeg");
}

// Each binary message is one whole JPEG from the real glasses' camera.
boost::asio::awaitable<void> receive_viewer_camera(ViewerState& viewer, http::WebSocket& ws) {
  for (;;) {
    auto message = co_await ws.receive();
    if (message.kind == http::WebSocket::Message::Kind::Closed) break;
    if (message.kind != http::WebSocket::Message::Kind::Binary) continue;
    {
      std::lock_guard lock(viewer.camera_bg_mutex);
      viewer.camera_bg_frame = Bytes(message.data.begin(), message.data.end());
    }
    // Raised after the frame is in place, so a new number does not announce a picture that is
    // still to be stored.
    ++viewer.camera_bg_seq;
  }
}

}  // namespace

void register_camera_routes(http::Router& router, ServerContext& ctx) {
  // What the glasses' camera delivered last, as the phone's crop sees it.
  router.add("GET", "/camera_preview", [&ctx](http::Request&) -> boost::asio::awaitable<http::Response> {
    std::string jpeg;
    {
      std::lock_guard lock(ctx.app.scene.lock.for_reading);
      const auto& preview = ctx.app.scene.device.camera_preview_jpeg;
      if (preview) jpeg.assign(preview->begin(), preview->end());
    }
    co_return jpeg_or_404(std::move(jpeg));
  });

  router.add_websocket("/viewer_camera",
                       [&ctx](std::shared_ptr<http::WebSocket> ws, http::Request&) -> boost::asio::awaitable<void> {
    ViewerState& viewer = ctx.app.viewer;
    viewer.camera_bg_active = true;
    _viewer_enter(ctx.app, "viewer_camera connect");
    ctx.app.log(fmt::format("VIEWER_CAMERA: client connected from {} -> camera_bg ON", ws->remote_address()));
    // An exception from the receive loop stops here, so the cleanup below runs for a broken
    // connection as well as for a normal close.
    try {
      co_await receive_viewer_camera(viewer, *ws);
    } catch (const std::exception& e) {
      ctx.app.log(fmt::format("VIEWER_CAMERA: receive loop error: {}", e.what()));
    }
    viewer.camera_bg_active = false;
    {
      std::lock_guard lock(viewer.camera_bg_mutex);
      viewer.camera_bg_frame.reset();
    }
    _viewer_exit(ctx.app, "viewer_camera disconnect");
    ctx.app.log("VIEWER_CAMERA: client disconnected -> camera_bg OFF");
  });

  router.add("GET", "/viewer_camera_frame", [&ctx](http::Request&) -> boost::asio::awaitable<http::Response> {
    std::string jpeg;
    {
      std::lock_guard lock(ctx.app.viewer.camera_bg_mutex);
      const auto& frame = ctx.app.viewer.camera_bg_frame;
      if (frame) jpeg.assign(frame->begin(), frame->end());
    }
    http::Response response = jpeg_or_404(std::move(jpeg));
    // The URL stays the same while the picture changes, so a cached copy would show an old frame.
    if (response.status == 200) response.headers.emplace_back("Cache-Control", "no-store, no-cache, must-revalidate");
    co_return response;
  });
}

}  // namespace ostrelws
