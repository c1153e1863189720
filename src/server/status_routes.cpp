#include "server/status_routes.h"

#include <cmath>
#include <deque>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/local_addresses.h"
#include "base/on_worker.h"
#include "http/websocket.h"
#include "base/debug_log.h"
#include "base/util.h"
#include "scene/scene.h"
#include "server/link_routes.h"
#include "server/phone_link.h"

namespace ostrelws {

namespace asio = boost::asio;
using http::Request;
using http::Response;
using nlohmann::ordered_json;

namespace {

// A page that stops reading must not grow the server's memory without bound.
constexpr std::size_t LOG_STREAM_MAX_LINES = 10000;

ordered_json age_since(double then, double now) {
  if (then <= 0) return nullptr;
  return std::round((now - then) * 1000.0) / 1000.0;
}

// What the event loop owns, copied on the loop; the rest is read on a worker.
struct LoopFacts {
  std::size_t phone_count = 0;
  std::vector<std::string> phone_peers;
};

ordered_json status_document(ServerContext& ctx, const LoopFacts& facts) {
  AppState& app = ctx.app;
  PhoneRegistry& phones = ctx.phones;
  const double now = wall_time_s();
  ordered_json doc = ordered_json::object();
  doc["ticks_sent"] = phones.ticks_sent.load();
  doc["seconds_since_last_tick_sent"] = age_since(phones.last_tick_ts, now);
  doc["rx_bytes"] = phones.rx_bytes.load();
  doc["seconds_since_last_rx"] = age_since(phones.last_rx_ts, now);

  Scene& scene = app.scene;
  ordered_json parser_dbg = ordered_json::object();
  {
    std::lock_guard lock(scene.lock);
    doc["scene_objects"] = scene.tree.objects.size();
    doc["scene_draw_order"] = scene.tree.order.size();
    doc["connected"] = facts.phone_count > 0;
    doc["clientCount"] = facts.phone_count;
    doc["connectIp"] = nullptr;
    doc["viewClientCount"] = 0;
    doc["brightness"] = scene.device.brightness.load();
    doc["displayOn"] = scene.device.display_on.load();
    doc["scene_last_cmd_age_s"] = age_since(scene.last_cmd_time, now);

    parser_dbg["pending_buf_len"] = scene._dbg.pending_buf_len;
    parser_dbg["ops_processed"] = scene._dbg.ops_processed;
    parser_dbg["last_op"] = scene._dbg.last_op;
    parser_dbg["last_op_age_s"] = age_since(scene._dbg.last_op_ts, now);
    parser_dbg["op_hist"] = scene._dbg.op_hist;
    ordered_json hist = ordered_json::array();
    for (const auto& [req, misc] : scene._dbg.sysinfo_hist) hist.push_back({{"req", req}, {"misc", misc}});
    parser_dbg["sysinfo"] = {{"req_type", scene._dbg.sysinfo_req_type},
                             {"misc", scene._dbg.sysinfo_misc},
                             {"action", scene._dbg.sysinfo_action},
                             {"reply", scene._dbg.sysinfo_reply},
                             {"count", scene._dbg.sysinfo_count},
                             {"age_s", age_since(scene._dbg.sysinfo_ts, now)},
                             {"hist", hist}};
  }
  // The address lookup may run host commands; it is why this part runs on a worker.
  doc["connectIp"] = _phone_connect_ip(app.local_addresses, facts.phone_peers);
  doc["ws_diag"] = to_json(phones.diag_copy());
  doc["link"] = link_document(ctx);
  doc["parser_dbg"] = parser_dbg;
  doc["playbackIndex"] = app.replay.playback_index.load();
  doc["playbackPaused"] = app.replay.playback_paused.load();
  {
    std::lock_guard lock(app.snapshot.mutex);
    const auto& snap = app.snapshot.last_snapshot;
    auto size_of = [&snap](const char* key) -> std::size_t {
      if (!snap || !snap->contains(key)) return 0;
      return snap->at(key).size();
    };
    doc["view_diag"] = {{"snapshot_lock_misses", app.snapshot._snapshot_lock_misses},
                        {"snapshot_diag_count", app.snapshot._snapshot_diag_count},
                        {"last_snapshot_order_len", size_of("order")},
                        {"last_snapshot_objects_len", size_of("objects")},
                        {"renderer", "web-only"}};
  }
  return doc;
}

// Lines of the debug log waiting for one /view_logs client.
struct LogStream {
  explicit LogStream(const asio::any_io_executor& loop) : wake(loop, 1) {}
  std::deque<std::string> lines;
  asio::experimental::channel<void(boost::system::error_code)> wake;
  bool reader_done = false;

  void push(std::string line) {
    lines.push_back(std::move(line));
    if (lines.size() > LOG_STREAM_MAX_LINES) lines.pop_front();
    wake.try_send(boost::system::error_code{});
  }
};

asio::awaitable<void> stream_logs(DebugLog& log, asio::any_io_executor loop, std::shared_ptr<http::WebSocket> ws) {
  auto stream = std::make_shared<LogStream>(loop);
  const int handle = log.subscribe([stream, loop](const std::string& line) {
    asio::post(loop, [stream, line]() { stream->push(line); });
  });
  asio::co_spawn(
      loop,
      [ws, stream]() -> asio::awaitable<void> {
        for (;;) {
          const auto message = co_await ws->receive();
          if (message.kind == http::WebSocket::Message::Kind::Closed) break;
        }
        stream->reader_done = true;
        stream->wake.try_send(boost::system::error_code{});
      },
      asio::detached);

  bool open = true;
  while (open && !stream->reader_done) {
    while (open && !stream->lines.empty()) {
      std::string line = std::move(stream->lines.front());
      stream->lines.pop_front();
      open = co_await ws->send_text(line);
    }
    if (!open || stream->reader_done) break;
    auto [ec] = co_await stream->wake.async_receive(asio::as_tuple(asio::use_awaitable));
    if (ec) break;
  }
  log.unsubscribe(handle);
}

// What the emulated devices are doing, for the dashboard's status panel; rates of 0 (not
// running) are null.
ordered_json device_activity_document(const DeviceActivityView& v) {
  const auto rate = [](double hz) { return hz > 0.0 ? ordered_json(hz) : ordered_json(nullptr); };
  ordered_json camera = {
      {"mode", v.camera.mode.empty() ? ordered_json(nullptr) : ordered_json(v.camera.mode)},
      {"framesSent", v.camera.frames_sent},
      {"lastFrameBytes", v.camera.last_frame_bytes},
      {"lastQuality", v.camera.last_quality},
      {"droppedFrames", v.camera.dropped_frames},
      {"synthetic", v.camera.synthetic},
  };
  return {{"camera", std::move(camera)}, {"orientationHz", rate(v.orientation_hz)}, {"gazeHz", rate(v.gaze_hz)}};
}

}  // namespace

void register_status_routes(http::Router& router, ServerContext& ctx) {
  router.add("GET", "/status", [&ctx](Request&) -> asio::awaitable<Response> {
    LoopFacts facts{ctx.phones.ws_phone_clients.size(), ctx.app.phone_peers.addresses()};
    const ordered_json doc =
        co_await on_worker(ctx.workers, [&ctx, &facts]() { return status_document(ctx, facts); });
    co_return Response::json_in_order(doc);
  });

  router.add("GET", "/api/devices", [&ctx](Request&) -> asio::awaitable<Response> {
    co_return Response::json_in_order(device_activity_document(ctx.app.activity.view()));
  });

  router.add_websocket("/view_logs", [&ctx](std::shared_ptr<http::WebSocket> ws, Request&) -> asio::awaitable<void> {
    co_await stream_logs(ctx.app.log, ctx.loop, std::move(ws));
  });
}

}  // namespace ostrelws
