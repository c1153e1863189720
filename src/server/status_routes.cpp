/*
 * Serves the status document, the emulated devices' activity and the live debug log. For /status
 * the loop's own facts are copied on the loop, then a worker reads the rest and builds the JSON.
 * For /view_logs each log line is posted to the loop, queued in a LogStream and sent in order by
 * one coroutine, while a second one watches for the client's close. The queue is touched only on
 * the loop, which is why it has no lock.
 */
#include "server/status_routes.h"

#include <deque>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/on_worker.h"
#include "base/util.h"
#include "http/websocket.h"
#include "base/debug_log.h"
#include "server/phone_link.h"
#include "server/status_document.h"

namespace ostrelws {

namespace asio = boost::asio;
using http::Request;
using http::Response;
using nlohmann::ordered_json;

namespace {

// A page that stops reading must not grow the server's memory without bound.
constexpr std::size_t LOG_STREAM_MAX_LINES = 10000;

// Lines of the debug log waiting for one /view_logs client.
struct LogStream {
  explicit LogStream(const asio::any_io_executor& loop) : wake(loop, 1) {}
  std::deque<std::string> lines;
  // One slot is enough: a wake only means "look again", and the sender empties the queue before it
  // waits, so a wake that finds the slot full can be dropped.
  asio::experimental::channel<void(boost::system::error_code)> wake;
  bool reader_done = false;

  // Past the limit the oldest line goes: with 10000 waiting, one more pushes out the first.
  void push(std::string line) {
    lines.push_back(std::move(line));
    if (lines.size() > LOG_STREAM_MAX_LINES) lines.pop_front();
    wake.try_send(boost::system::error_code{});
  }
};

asio::awaitable<void> stream_logs(DebugLog& log, asio::any_io_executor loop, std::shared_ptr<http::WebSocket> ws) {
  auto stream = std::make_shared<LogStream>(loop);
  // The line is copied because the reference may not outlive the call. The shared pointer keeps
  // the queue alive for lines posted just before the unsubscribe.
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
        // Without this wake the sender would notice the close only at the next log line.
        stream->reader_done = true;
        stream->wake.try_send(boost::system::error_code{});
      },
      asio::detached);

  bool open = true;
  while (open && !stream->reader_done) {
    while (open && !stream->lines.empty()) {
      // Taken off the queue before send_text suspends, since push may drop the front line in the
      // meantime.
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
    LoopFacts facts{ctx.phones.ws_phone_clients.size(), ctx.app.phone_peers.addresses(),
                    ctx.loop_lag.figures(monotonic_s())};
    // facts can be captured by reference: it lives in this coroutine's frame, which waits here
    // until the worker is done.
    const ordered_json doc =
        co_await on_worker(ctx.workers, [&ctx, &facts]() { return to_json(read_status_report(ctx, facts)); });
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
