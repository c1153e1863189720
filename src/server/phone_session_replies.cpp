// The session's inward half: ticks, the parse worker and what it does with the parser's
// replies and events.
#include "server/phone_session.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <typeinfo>

#include <boost/asio/as_tuple.hpp>
#include <fmt/format.h>

#include "app/settings_store.h"
#include "base/on_worker.h"
#include "base/debug_log.h"
#include "protocol/packets.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "scene/system_state.h"
#include "server/firmware_ota.h"
#include "server/glasses_controls.h"
#include "server/link_logging.h"
#include "server/phone_link.h"

namespace ostrelws {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;

namespace {

constexpr double SLOW_FEED_LOG_MS = 20.0;
constexpr double SLOW_FEED_COUNT_MS = 50.0;
constexpr double TICK_DBG_EVERY_S = 3.0;

}  // namespace

awaitable<void> PhoneSession::_tick_sender() {
  auto self = shared_from_this();
  app_.log(fmt::format("TICK_SENDER: Starting heartbeat loop (tick_interval_s={:.3f})", tick_interval_s_));
  while (!stopped_) {
    double pause_s = 0.0;
    try {
      const double now = wall_time_s();
      _update_diag([&](LinkDiagnostics& d) {
        ++d.tick_attempted;
        d.tick_last_attempt_ts = now;
      });
      const int tick_val = tick_counter_;
      co_await send_packet(make_in_tick(tick_val));
      const int64_t sent = ++ctx_.phones.ticks_sent;
      ctx_.phones.last_tick_ts = wall_time_s();
      if (app_.log.switches.LOG_TICKS) app_.log(fmt::format("TICK -> {} (ticks_sent={})", tick_val, sent));
      if (cmds_or_rx(app_.log.switches) && now - last_tick_dbg_ >= TICK_DBG_EVERY_S) {
        last_tick_dbg_ = now;
        app_.log(fmt::format("TICK_DBG ticks_sent={} tick_interval_s={:.3f}", sent, tick_interval_s_));
      }
      tick_counter_ = (tick_counter_ + 1) & 0xFF;
      _advance_animation();
      _publish_link_stats(monotonic_s());
      pause_s = std::max(0.001, tick_interval_s_);
    } catch (const std::exception& e) {
      app_.log(fmt::format("TICK_SENDER ERROR: {}", e.what()));
      pause_s = 1.0;
    }
    if (stopped_) break;
    tick_timer_.expires_after(steady_duration(pause_s));
    auto [ec] = co_await tick_timer_.async_wait(asio::as_tuple(use_awaitable));
    if (ec) break;
  }
  app_.log(fmt::format("TICK_SENDER: Stopped (total_ticks={})", ctx_.phones.ticks_sent.load()));
}

// The animation clock follows the wall clock. The loop must not wait behind a long
// interpreter drain: when the scene is busy this tick leaves the frames to the next
// advance, which catches up on the elapsed time.
void PhoneSession::_advance_animation() {
  std::unique_lock lock(app_.scene.lock.for_reading, std::try_to_lock);
  if (!lock.owns_lock() || !app_.scene.advance_to_time(wall_time_s())) return;
  app_.scene.lock.changed();
  app_.snapshot.invalidate();
}

// Messages already waiting go to the worker in one hop (they count as queued until fed): at the link's speed a phone sends
// thousands of small writes a second, and a hop per write kept the event loop (and with it
// the ticks) busy with thread hand-overs. A message whose commands produce replies ends the
// batch, so replies are still acted on before the next message is parsed.
awaitable<void> PhoneSession::_parse_worker() {
  auto self = shared_from_this();
  std::deque<std::string> waiting;
  std::vector<double> feed_ms;
  while (!stopped_) {
    if (waiting.empty()) {
      auto [ec, message] = co_await parse_queue_.async_receive(asio::as_tuple(use_awaitable));
      if (ec || stopped_) break;
      waiting.push_back(std::move(message));
    }
    while (waiting.size() < PARSE_BATCH_MAX &&
           parse_queue_.try_receive([&](boost::system::error_code, std::string message) {
             waiting.push_back(std::move(message));
           })) {
    }

    feed_ms.clear();
    try {
      co_await on_worker(ctx_.workers, [this, &waiting, &feed_ms]() { _feed_until_replies(waiting, feed_ms); });
    } catch (const std::exception& e) {
      // The message that threw has its feed time too, and is dropped with the others fed.
      app_.log(fmt::format("CRITICAL PARSER ERROR: {}\n  ({})", e.what(), typeid(e).name()));
    }
    for (const double dt_ms : feed_ms) {
      const std::string& message = waiting.front();
      _note_taken();
      if (dt_ms > SLOW_FEED_LOG_MS && cmds_or_rx(app_.log.switches)) {
        app_.log(fmt::format("PARSE feed slow: dt_ms={:.1f} qsize={} op=0x{:02X} len={}", dt_ms, queued_,
                             message.empty() ? -1 : static_cast<uint8_t>(message[0]), message.size()));
      }
      _update_diag([&](LinkDiagnostics& d) { note_feed(d, dt_ms, SLOW_FEED_COUNT_MS); });
      waiting.pop_front();
    }

    while (!parser_.replies.empty()) {
      Reply reply = std::move(parser_.replies.front());
      parser_.replies.pop_front();
      try {
        co_await _act_on(std::move(reply));
      } catch (const std::exception& e) {
        app_.log(fmt::format("Reply action failed: {}", e.what()));
      }
    }
  }
}

void PhoneSession::_note_taken() {
  const auto qsize = static_cast<int64_t>(--queued_);
  _update_diag([&](LinkDiagnostics& d) { note_dequeued(d, qsize, wall_time_s()); });
}

// On the worker: feeds waiting messages in order, one feed time each (the message that
// throws included), and stops after the first message that leaves replies to act on.
void PhoneSession::_feed_until_replies(const std::deque<std::string>& waiting, std::vector<double>& feed_ms) {
  for (const std::string& message : waiting) {
    const double start = monotonic_s();
    try {
      parser_.feed(ByteView(reinterpret_cast<const uint8_t*>(message.data()), message.size()));
    } catch (...) {
      feed_ms.push_back((monotonic_s() - start) * 1000.0);
      throw;
    }
    feed_ms.push_back((monotonic_s() - start) * 1000.0);
    if (!parser_.replies.empty()) return;
  }
}

awaitable<void> PhoneSession::_act_on(Reply reply) {
  Scene& scene = app_.scene;
  if (auto* packet = std::get_if<Bytes>(&reply)) {
    if (packet->empty()) co_return;
    const int op = (*packet)[0];
    log_status_ack(app_.log, *packet);
    if (op == IN_OPCODE_SYSTEM_STATUS) {
      std::lock_guard lock(scene.lock.for_reading);
      *packet = make_current_system_status(scene.device);
    }
    co_await send_packet(std::move(*packet));
  } else if (auto* ev = std::get_if<EvEnableDevice>(&reply)) {
    co_await _enable_device(*ev);
  } else if (auto* ev = std::get_if<EvBrightness>(&reply)) {
    const int value = std::clamp(ev->brightness, 0, 255);
    {
      std::lock_guard lock(scene.lock);
      scene.device.brightness = value;
    }
    app_.settings_store.persist_sim_settings({.brightness = value});
  } else if (auto* ev = std::get_if<EvSessionParams>(&reply)) {
    tick_interval_s_ = std::max(0.001, ev->tick_ms / 1000.0);
    if (cmds_or_rx(app_.log.switches)) {
      app_.log(fmt::format("SESSION_PARAMS tick_ms={} interval_units={} tick_interval_s={:.3f}", ev->tick_ms,
                           ev->interval_units, tick_interval_s_));
    }
    _update_diag([&](LinkDiagnostics& d) {
      d.session_tick_ms = ev->tick_ms;
      d.session_interval_units = ev->interval_units;
      d.tick_interval_s = tick_interval_s_;
    });
  } else if (std::holds_alternative<EvOtaComplete>(reply)) {
    co_await _apply_ota_fw_bump(ctx_);
  } else if (std::holds_alternative<EvOtaFail>(reply)) {
    co_await _disconnect_all_phones(ctx_);
  } else if (auto* ev = std::get_if<EvPlaySound>(&reply)) {
    co_await devices_.handle(*ev);
  } else if (auto* ev = std::get_if<EvSpeakerAudio>(&reply)) {
    co_await devices_.handle(*ev);
  } else if (auto* ev = std::get_if<EvSnapshot>(&reply)) {
    co_await devices_.handle(*ev);
  }
}

awaitable<void> PhoneSession::_enable_device(const EvEnableDevice& ev) {
  Scene& scene = app_.scene;
  Bytes status;
  {
    std::lock_guard lock(scene.lock);
    if (ev.enable == 1) {
      scene.device.enabled_devices.insert(ev.device_type);
    } else if (ev.enable == 0) {
      scene.device.enabled_devices.erase(ev.device_type);
    }
    if (ev.device_type == DEV_TYPE_AUTO_BRIGHTNESS) {
      scene.device.auto_brightness_enabled = ev.enable == 1;
      scene.device.auto_brightness_gain = std::clamp(ev.value, 0, 255);
    }
    status = make_current_system_status(scene.device);
  }
  co_await send_packet(std::move(status));

  const bool ambient_on = ev.device_type == DEV_TYPE_AMBIENT && ev.enable == 1;
  if (ev.device_type == DEV_TYPE_AUTO_BRIGHTNESS || ambient_on) {
    co_await _broadcast_ambient_and_auto_brightness(ctx_, true);
  }
  co_await devices_.handle(ev);
}

}  // namespace ostrelws
