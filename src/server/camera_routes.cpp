#include "server/camera_routes.h"

#include <mutex>
#include <string>

#include "scene/scene.h"

namespace ostrelws {

void register_camera_routes(http::Router& router, ServerContext& ctx) {
  // What the glasses' camera delivered last, as the phone's crop sees it.
  router.add("GET", "/camera_preview", [&ctx](http::Request&) -> boost::asio::awaitable<http::Response> {
    std::string jpeg;
    {
      std::lock_guard lock(ctx.app.scene.lock);
      const auto& preview = ctx.app.scene.camera_preview_jpeg;
      if (preview) jpeg.assign(preview->begin(), preview->end());
    }
    if (jpeg.empty()) co_return http::Response::bytes("", "text/plain", 404);
    co_return http::Response::bytes(std::move(jpeg), "image/jpeg");
  });
}

}  // namespace ostrelws
