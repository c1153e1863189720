/*
 * Serves GET and POST /sim_settings from the stored settings record and the live scene. A read
 * takes the file's record first and falls back to the scene's device for the version and the
 * failure flag. A post sets the version, then the scene's failure flag, then writes the given
 * flags to the file, and last sends the phones a fresh system status. The scene lock is held only
 * in short scopes without a co_await, so no coroutine suspends while holding it.
 */
#include "server/settings_routes.h"

#include "app/firmware_version.h"
#include "app/settings_store.h"
#include "scene/scene.h"
#include "scene/system_state.h"
#include "server/phone_link.h"
#include "server/settings_calls.h"

namespace ostrelws {

namespace asio = boost::asio;
using http::Request;
using http::Response;
using nlohmann::json;

namespace {

constexpr const char* BG_VIDEO_URL = "/asset/bg_video";

// A stored string that is not blank wins, shown in its normalized form, or exactly as stored if
// normalizing throws. Anything else falls back to the first element of the device's report
// version, so an array that starts with 3 shows "3".
std::string shown_fw_version(const SimSettings& settings, const Scene& scene) {
  const std::string* text = settings.fw_version ? std::get_if<std::string>(&*settings.fw_version) : nullptr;
  if (text && text->find_first_not_of(" \t\r\n") != std::string::npos) {
    try {
      return _normalize_fw_version_str(*text).major_text;
    } catch (const std::invalid_argument&) {
      return *text;
    }
  }
  return std::to_string(scene.device.report_fw_version[0]);
}

}  // namespace

void register_settings_routes(http::Router& router, ServerContext& ctx) {
  AppState& app = ctx.app;

  router.add("GET", "/sim_settings", [&app](Request&) -> asio::awaitable<Response> {
    const SimSettings settings = co_await stored_settings(app.settings_store);
    std::lock_guard lock(app.scene.lock);
    co_return Response::json({{"fwVersion", shown_fw_version(settings, app.scene)},
                              {"failOta", settings.fail_ota.value_or(app.scene.device.fail_ota)},
                              {"bgVideoEnabled", settings.bg_video_enabled.value_or(false)},
                              {"bgVideoUrl", BG_VIDEO_URL}});
  });

  router.add(
      "POST", "/sim_settings",
      [&app, &ctx](Request& req) -> asio::awaitable<Response> {
        const json& body = req.json;
        // Null stands for an absent key and for a value of the wrong type alike, so {"failOta":
        // "yes"} counts as not given. The pointers lead into the request's body.
        auto typed = [&body](const char* key, bool (json::*is)() const noexcept) -> const json* {
          const auto it = body.find(key);
          return it != body.end() && ((*it).*is)() ? &*it : nullptr;
        };
        const json* fw = typed("fwVersion", &json::is_string);
        const json* fail = typed("failOta", &json::is_boolean);
        const json* bg = typed("bgVideoEnabled", &json::is_boolean);
        if (!fw && !fail && !bg) {
          co_return Response::status_error("Missing fwVersion/failOta/bgVideoEnabled");
        }

        json reply = {{"status", "ok"}};
        // The version goes first because it can be refused: the early return then leaves both
        // flags as they were.
        if (fw) {
          const auto [ok, text] = co_await fw_version_set(app.settings_store, app.scene, fw->get<std::string>());
          if (!ok) co_return Response::status_error(text);
          reply["fwVersion"] = text;
        }
        if (fail) {
          std::lock_guard lock(app.scene.lock);
          app.scene.device.fail_ota = fail->get<bool>();
        }
        // An absent flag travels as nullopt, which keeps it apart from an explicit false.
        const auto flag = [](const json* value) { return value ? std::optional(value->get<bool>()) : std::nullopt; };
        co_await persisted(app.settings_store, {.fail_ota = flag(fail), .bg_video_enabled = flag(bg)});

        Bytes status;
        bool fail_ota = false;
        {
          std::lock_guard lock(app.scene.lock);
          status = make_current_system_status(app.scene.device);
          fail_ota = app.scene.device.fail_ota;
        }
        try {
          co_await broadcast_to_phones(ctx, std::move(status));
        } catch (const std::exception&) {
          // A phone whose link just dropped hears the new version in its next greeting.
        }
        reply["failOta"] = fail_ota;
        // Read back rather than echoed, so a post without this flag still answers with the stored
        // value.
        reply["bgVideoEnabled"] = (co_await stored_settings(app.settings_store)).bg_video_enabled.value_or(false);
        reply["bgVideoUrl"] = BG_VIDEO_URL;
        co_return Response::json(reply);
      },
      http::RouteOptions{.json_object_body = true});
}

}  // namespace ostrelws
