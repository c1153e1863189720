#include "viewer/render_pump.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <typeinfo>

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "parser/stream_parser.h"
#include "base/debug_log.h"
#include "base/wait_for_change.h"

namespace ostrelws {

namespace asio = boost::asio;

namespace {

std::unique_ptr<StreamParser> playback_parser(AppState& app, const Clock& clock) {
  return std::make_unique<StreamParser>(app.scene, nullptr, clock, &app.video_decoders);
}

void apply_batch(AppState& app, RenderBatch& batch, const Clock& clock) {
  const auto started = std::chrono::steady_clock::now();
  Bytes joined;
  for (const Bytes& command : batch.commands) joined.insert(joined.end(), command.begin(), command.end());
  {
    std::lock_guard lock(app.scene.lock);
    // A seek draws only its last piece; until that one is applied the scene is half built.
    app.scene.is_seeking = !batch.render;
    if (!app.replay.playback_parser) app.replay.playback_parser = playback_parser(app, clock);
    if (!joined.empty()) {
      app.replay.playback_parser->replay_feed(ByteView(joined));
    } else {
      for (const Bytes& command : batch.commands) app.replay.playback_parser->replay_command(ByteView(command));
    }
    // Nobody answers a replay: replies and device events would only pile up.
    app.replay.playback_parser->replies.clear();
    app.replay.playback_index = batch.index;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (ms > 16.0) app.log(fmt::format("BIG!!! replay batch took {:.2f}ms (idx={})", ms, batch.index));
}

}  // namespace

void apply_render_item(AppState& app, RenderItem& item, const Clock& clock) {
  if (auto* batch = std::get_if<RenderBatch>(&item)) {
    apply_batch(app, *batch, clock);
    return;
  }
  std::lock_guard lock(app.scene.lock);
  if (const auto* timeline = std::get_if<ReplayTimeline>(&item)) {
    app.scene.follow_replay(*timeline);
    return;
  }
  app.scene.reset();
  app.replay.playback_index = -1;
  app.replay.playback_parser = playback_parser(app, clock);
}

int apply_render_round(AppState& app, const Clock& clock) {
  int taken = 0;
  try {
    while (taken < RENDER_PUMP_ITEMS_PER_ROUND) {
      auto item = app.replay.render_queue.try_pop();
      if (!item) break;
      ++taken;
      apply_render_item(app, *item, clock);
    }
  } catch (const std::exception& e) {
    app.log(fmt::format("RENDER_PUMP_ERROR: {} ({})", e.what(), typeid(e).name()));
  }
  // A seek whose rest was dropped: a newer seek, a load or a close emptied the queue. Read
  // first without the lock, which an idle pump must not wait for.
  if (taken == 0 && app.scene.is_seeking) {
    std::lock_guard lock(app.scene.lock);
    app.scene.is_seeking = false;
  }
  return taken;
}

asio::awaitable<void> run_render_pump(AppState& app, const Clock& clock) {
  RenderQueue& queue = app.replay.render_queue;
  for (;;) {
    const uint64_t seen = queue.pushes.now();
    if (apply_render_round(app, clock) > 0) {
      co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
    } else {
      co_await wait_for_change(queue.pushes, seen);
    }
  }
}

}  // namespace ostrelws
