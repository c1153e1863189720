/*
 * Answers reads and changes of a few simulator settings on one path. A POST applies the fields it
 * carries, sends the resulting system status to the phones and replies with the values now in
 * force. Reads prefer the stored settings and fall back on the scene or a fixed default. The POST
 * takes the scene's lock in short blocks that end before it suspends to send.
 */
#include "server/settings_routes.h"

#include "app/firmware_version.h"
#include "app/settings_store.h"
#include "scene/scene.h"
#include "scene/system_state.h"
#include "server/phone_link.h"

namespace ostrelws {

namespace asio = boost::asio;
using http::Request;
using http::Response;
using nlohmann::json;

namespace {

constexpr const char* BG_VIDEO_URL = "/asset/bg_video";

// A missing key and a value of another type both give the fallback, so a stored string "true" does
// not count as true.
bool stored_bool(const json& settings, const char* key, bool fallback) {
  const auto it = settings.find(key);
  return it != settings.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// A missing, non-string or blank stored version falls through to the first element of the scene's
// reported version. Text that the normalizer rejects is shown as stored, so an odd value does not
// fail the request. The caller holds the scene's lock.
std::string shown_fw_version(const json& settings, const Scene& scene) {
  const auto it = settings.find("fwVersion");
  if (it != settings.end() && it->is_string()) {
    const std::string text = it->get<std::string>();
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
      try {
        return _normalize_fw_version_str(text).major_text;
      } catch (const std::invalid_argument&) {
        return text;
      }
    }
  }
  return std::to_string(scene.report_fw_version[0]);
}

}  // namespace

void register_settings_routes(http::Router& router, ServerContext& ctx) {
  AppState& app = ctx.app;

  router.add("GET", "/sim_settings", [&app](Request&) -> asio::awaitable<Response> {
    const json settings = _load_sim_settings();
    std::lock_guard lock(app.scene.lock);
    co_return Response::json({{"fwVersion", shown_fw_version(settings, app.scene)},
                              {"failOta", stored_bool(settings, "failOta", app.scene.fail_ota)},
                              {"bgVideoEnabled", stored_bool(settings, "bgVideoEnabled", false)},
                              {"bgVideoUrl", BG_VIDEO_URL}});
  });

  router.add(
      "POST", "/sim_settings",
      [&app, &ctx](Request& req) -> asio::awaitable<Response> {
        const json& body = req.json;
        // Gives a pointer into the request's JSON, or null when the field is absent or has the
        // wrong type. Such a field is skipped; the request is refused only when none of the three
        // is usable.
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
        // A refused version returns here, before the other two fields are applied or stored.
        if (fw) {
          const auto [ok, text] = set_reported_fw_version(app.scene, fw->get<std::string>());
          if (!ok) co_return Response::status_error(text);
          reply["fwVersion"] = text;
        }
        if (fail) {
          {
            std::lock_guard lock(app.scene.lock);
            app.scene.fail_ota = fail->get<bool>();
          }
          persist_sim_setting("failOta", fail->get<bool>());
        }
        if (bg) {
          persist_sim_setting("bgVideoEnabled", bg->get<bool>());
        }

        Bytes status;
        bool fail_ota = false;
        {
          std::lock_guard lock(app.scene.lock);
          status = make_current_system_status(app.scene);
          fail_ota = app.scene.fail_ota;
        }
        // A failed send is ignored because the settings have already changed; the reply still
        // reports them.
        try {
          co_await broadcast_to_phones(ctx, std::move(status));
        } catch (const std::exception&) {
        }
        reply["failOta"] = fail_ota;
        // Read back from the store, so the reply has a value even when the request did not carry
        // this field.
        reply["bgVideoEnabled"] = stored_bool(_load_sim_settings(), "bgVideoEnabled", false);
        reply["bgVideoUrl"] = BG_VIDEO_URL;
        co_return Response::json(reply);
      },
      http::RouteOptions{.json_object_body = true});
}

}  // namespace ostrelws
