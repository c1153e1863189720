/*
 * Runs one phone's WebSocket connection from takeover and greeting to teardown. run() closes older
 * sessions, resets the scene, starts the link, tick and parse coroutines, then stays in the
 * receive loop until the connection ends. Binary messages pass from that loop over the modelled
 * link into the parse queue, which a separate coroutine drains, while text messages carry
 * authentication. Sessions share the registry in ctx_.phones and the scene, and the active session
 * id decides which of them may reset the scene or write diagnostics. Teardown must come before
 * devices_.join(), because it sets the stop flag and wakes the waiting coroutines.
 */
#include "server/phone_session.h"

#include <exception>
#include <typeinfo>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <fmt/format.h>

#include "base/on_worker.h"
#include "parser/factory_calib.h"
#include "parser/system_commands.h"
#include "base/debug_log.h"
#include "protocol/packets.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "scene/system_state.h"
#include "server/auth_frame.h"
#include "server/link_logging.h"
#include "server/phone_link.h"

namespace ostrelws {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;

namespace {

// Upper bound on how long a quiet receive loop goes without checking dead_ and the stall log.
constexpr auto RECEIVE_WAIT = std::chrono::seconds(1);
// Serves both as the silence that counts as a stall and as the least time between two stall lines.
constexpr double STALL_AFTER_S = 3.0;
constexpr double BACKPRESSURE_LOG_MS = 5.0;

// The greeting's cache list: the calibration blob first, then what the phone uploaded.
std::vector<CacheItem> connect_cache_items(const Scene& scene) {
  // Reads the shared cache index, so the caller holds scene.lock.
  const uint32_t* calib = scene.cache_index.crcs.find({CACHE_TYPE_CALIB_BLOB, CACHE_SLOT_FACTORY_CALIB});
  // Without an index entry for the calibration blob, the phone is told the built-in
  // FACTORY_CALIB_CRC.
  std::vector<CacheItem> items{{CACHE_SLOT_FACTORY_CALIB, CACHE_TYPE_CALIB_BLOB, calib ? *calib : FACTORY_CALIB_CRC}};
  const auto cached = scene.cache_index.listed();
  items.insert(items.end(), cached.begin(), cached.end());
  return items;
}

}  // namespace

// devices_ takes this session as both packet sink and connection state. No shared_ptr owns the
// object yet, so nothing called from here may use keep_alive() or shared_from_this().
PhoneSession::PhoneSession(ServerContext& ctx, std::shared_ptr<http::WebSocket> ws, int64_t session_id)
    : ctx_(ctx),
      app_(ctx.app),
      ws_(std::move(ws)),
      session_id_(session_id),
      send_lock_(ctx.loop),
      parse_queue_(ctx.loop, PARSE_QUEUE_CAPACITY),
      parser_(ctx.app.scene, &ctx.app.command_logger, system_clock(), &ctx.app.video_decoders),
      devices_(ctx.app.device_context(), *this, *this, ctx.loop, ctx.workers),
      to_glasses_line_(ctx.loop, LINK_LINE_MAX_BYTES),
      to_phone_line_(ctx.loop, LINK_LINE_MAX_BYTES),
      tick_timer_(ctx.loop) {}

PhoneSession::~PhoneSession() = default;

const std::string& PhoneSession::peer_address() const { return ws_->remote_address(); }

// A session is not told when it is superseded; it finds out by comparing ids, so check again after
// a co_await.
bool PhoneSession::_is_active() const { return ctx_.phones.active_phone_session_id == session_id_; }

awaitable<void> PhoneSession::close(uint16_t code, std::chrono::milliseconds timeout) {
  // Set before the wait, so a receive loop that sees the socket close meanwhile skips draining the
  // phone's last commands.
  closed_by_us_ = true;
  co_await ws_->close(code, timeout);
}

awaitable<void> PhoneSession::run() {
  // Keeps the session alive across each suspension, even after it has been erased from the client
  // set.
  auto self = shared_from_this();
  const double now = wall_time_s();
  if (now < ctx_.phones.ota_reboot_until || !app_.scene.device.powered_on) {
    co_await ws_->close(1000);
    co_return;
  }

  // Takeover: the newest phone wins.
  const auto others = ctx_.phones.ws_phone_clients;
  // Walks a copy, because the loop erases from the live set, and a closing session's own teardown
  // can do so during the wait.
  for (const auto& other : others) {
    if (other == self) continue;
    try {
      co_await other->close(1000, std::chrono::milliseconds(250));
    } catch (const std::exception&) {
      // The older phone's link is already gone; it is dropped from the set all the same.
    }
    // Does nothing if the older session's teardown has already removed it.
    ctx_.phones.ws_phone_clients.erase(other);
    publish_phone_peers(ctx_);
  }

  // A phone that connected while we were closing the others is newer and wins.
  if (!_is_active()) {
    // This session is not in the client set yet and has started no coroutines, so it can leave
    // without _teardown().
    co_await ws_->close(1000);
    app_.log(fmt::format("Stale phone session closed session={} active={} clients={}", session_id_,
                         ctx_.phones.active_phone_session_id, ctx_.phones.ws_phone_clients.size()));
    co_return;
  }
  {
    // Nothing suspends between the active check above and the insert, so no other coroutine on the
    // loop can take over in between. The reset clears the previous phone's scene before this one's
    // commands arrive.
    std::lock_guard lock(app_.scene.lock);
    app_.scene.reset();
    ctx_.phones.ws_phone_clients.insert(self);
    app_.arrivals.move();
    publish_phone_peers(ctx_);
    app_.scene.phone_connected = true;
    app_.scene.frame_count = 0;
  }
  app_.log(
      fmt::format("Phone connected to /ws session={} clients={}", session_id_, ctx_.phones.ws_phone_clients.size()));

  _start_link_lines();
  // Ticks start without waiting for the greeting. The parse worker and the receive loop start
  // after it, so no command is read or answered before the greeting has been attempted.
  asio::co_spawn(ctx_.loop, [self]() { return self->_tick_sender(); }, asio::detached);
  co_await _send_ready_sequence();
  asio::co_spawn(ctx_.loop, [self]() { return self->_parse_worker(); }, [&log = app_.log](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      log(fmt::format("PARSE_WORKER crashed: {}: {}", typeid(ex).name(), ex.what()));
    }
  });

  try {
    co_await _receive_loop();
  } catch (const std::exception& e) {
    app_.log(fmt::format("Phone session {} error: {}", session_id_, e.what()));
  }
  // Reached after a normal end and after a logged exception alike.
  _teardown();
  // The speaker's threads end on a worker: the session ends after them, the loop goes on.
  co_await on_worker(ctx_.workers, [this] { devices_.join(); });
}

awaitable<void> PhoneSession::_send_ready_sequence() {
  Scene& scene = app_.scene;
  try {
    Bytes status;
    Bytes cache_status;
    {
      // Packets are built under the lock and sent after it is released, so the scene is not held
      // while a send is suspended.
      std::lock_guard lock(scene.lock);
      status = make_current_system_status(scene.device);
      const auto items = connect_cache_items(scene);
      cache_status = make_in_cache_status(items);
      if (app_.log.switches.LOG_CMDS) {
        app_.log(fmt::format("TX: Initial CACHE_STATUS on connect ({} items)", items.size()));
      }
    }
    co_await send_packet(std::move(status));
    co_await send_packet(std::move(cache_status));
  } catch (const std::exception& e) {
    if (app_.log.switches.LOG_CMDS) {
      app_.log(fmt::format("TX: Initial SYSTEM_STATUS/CACHE_STATUS failed: {}", e.what()));
    }
    // greeted_ stays false, and the power and display packets are not attempted.
    co_return;
  }
  try {
    Bytes power;
    Bytes display;
    {
      std::lock_guard lock(scene.lock);
      SystemPowerFields f;
      f.system_on_state = _get_sys_on_state(scene.device);
      f.brightness = system_power_brightness(scene.device);
      power = make_in_system_power(f);
      display = make_in_input_event(app_.log, DEV_TYPE_DISPLAY, 0, scene.device.display_on);
    }
    co_await send_packet(std::move(power));
    co_await send_packet(std::move(display));
    greeted_ = true;
    // The greeting ends the phone's arrival: what a wait for a phone sleeps on.
    app_.arrivals.move();
  } catch (const std::exception&) {
    // The link dropped while greeting; the receive loop sees it and ends the session.
  }
}

awaitable<void> PhoneSession::_receive_loop() {
  for (;;) {
    auto message = co_await ws_->receive_for(RECEIVE_WAIT);
    if (!message) {
      // Looked at only when a wait times out, so a dead link can take up to a second to be noticed
      // here.
      if (dead_) co_return;
      _log_stall_if_quiet();
      continue;
    }
    using Kind = http::WebSocket::Message::Kind;
    if (message->kind == Kind::Closed) {
      // The phone's last commands are parsed and logged before the teardown; a session we
      // close (a takeover) must not touch the scene after it.
      if (!closed_by_us_ && _is_active()) co_await _finish_before_close();
      co_return;
    }
    // Drops a message that was received although the link has since been lost.
    if (link_lost_) co_return;
    if (message->kind == Kind::Text) {
      if (!co_await _handle_text(message->data)) co_return;
      continue;
    }
    // The opcode is read from data[0] below, which needs at least one byte.
    if (message->data.empty()) continue;
    if (!authenticated_) {
      app_.log(fmt::format("AUTH: session={} sent commands before authenticating; closing (1008)", session_id_));
      co_await ws_->close(1008);
      co_return;
    }

    const double now = wall_time_s();
    const auto size = static_cast<int64_t>(message->data.size());
    // The cast through uint8_t keeps high opcodes positive: byte 0xF0 gives 240, not -16 where
    // char is signed.
    const int op0 = static_cast<uint8_t>(message->data[0]);
    ctx_.phones.last_rx_ts = now;
    ctx_.phones.rx_bytes += size;
    _update_diag([&](LinkDiagnostics& d) { note_received(d, op0, size, now); });
    if (app_.log.switches.LOG_RX) {
      const ByteView view(reinterpret_cast<const uint8_t*>(message->data.data()), message->data.size());
      app_.log(fmt::format("RX len={} hex={}", size, to_hex(view.first(std::min<std::size_t>(view.size(), 32)))));
    }

    // While the queue or delay line is full this suspends, and the loop reads nothing more from
    // the socket.
    if (!co_await _receive_over_link(std::move(message->data))) co_return;
  }
}

// Hands one message that has crossed the link to the parse queue.
awaitable<bool> PhoneSession::_enqueue_for_parser(std::string& message) {
  // Opcode and length are taken now because the send below moves the message away; -1 marks an
  // empty one.
  const int op0 = message.empty() ? -1 : static_cast<uint8_t>(message[0]);
  const std::size_t size = message.size();
  const double put_start = monotonic_s();
  auto [ec] = co_await parse_queue_.async_send(boost::system::error_code{}, std::move(message),
                                               asio::as_tuple(use_awaitable));
  // Teardown closes the queue, which fails a waiting send; false tells the caller to stop
  // delivering.
  if (ec) co_return false;
  const double put_ms = (monotonic_s() - put_start) * 1000.0;
  const auto qsize = static_cast<int64_t>(++queued_);
  if (put_ms > BACKPRESSURE_LOG_MS && cmds_or_rx(app_.log.switches)) {
    app_.log(fmt::format("RX->PARSE_Q backpressure: put_ms={:.1f} qsize={} op=0x{:02X} len={}", put_ms, qsize, op0,
                         size));
  }
  _update_diag([&](LinkDiagnostics& d) { note_enqueued(d, qsize, wall_time_s()); });
  co_return true;
}

void PhoneSession::_log_stall_if_quiet() {
  if (!_is_active()) return;
  const double last_rx = ctx_.phones.last_rx_ts;
  if (last_rx <= 0) return;
  const double now = wall_time_s();
  std::lock_guard lock(ctx_.phones.ws_diag_mutex);
  LinkDiagnostics& d = ctx_.phones.ws_diag;
  // Example: last receive at 100.0, last log at 95.0. At 103.5 both gaps exceed 3 s and a line is
  // written; at 104.5 the log gap is 1.0 and it stays silent; the next can come after 106.5.
  if (now - last_rx <= STALL_AFTER_S || now - d.stall_last_log_ts <= STALL_AFTER_S) return;
  d.stall_last_log_ts = now;
  app_.log(fmt::format(
      "WS_STALL session={} sec_since_last_rx={:.1f} parse_q={} enq={} deq={} last_feed_ms={:.1f} max_feed_ms={:.1f} "
      "slow_feeds={}",
      session_id_, now - last_rx, d.parse_qsize, d.parse_enqueued, d.parse_dequeued, d.parse_last_feed_ms,
      d.parse_max_feed_ms, d.parse_slow_feeds));
}

awaitable<bool> PhoneSession::_handle_text(const std::string& text) {
  // Text that is not an auth frame is ignored and the session goes on.
  if (!is_auth_frame(text)) co_return true;
  if (tokens_equal(ctx_.link.auth_token, auth_frame_token(text))) {
    authenticated_ = true;
    co_await _send_text("OK");
    if (app_.log.switches.LOG_CMDS) app_.log("TX AUTH_OK");
    co_return true;
  }
  app_.log(fmt::format("AUTH: session={} refused (wrong access token); closing (1008)", session_id_));
  co_await ws_->close(1008);
  co_return false;
}

void PhoneSession::_teardown() {
  auto self = shared_from_this();
  ctx_.phones.ws_phone_clients.erase(self);
  publish_phone_peers(ctx_);
  const std::size_t left = ctx_.phones.ws_phone_clients.size();
  app_.scene.phone_connected = left > 0;
  // A superseded session must leave the scene and snapshot alone, as they now belong to the newer
  // phone.
  if (_is_active()) {
    {
      std::lock_guard lock(app_.scene.lock);
      app_.scene.reset();
    }
    {
      std::lock_guard lock(app_.snapshot.mutex);
      app_.snapshot.last_snapshot.reset();
      app_.snapshot._empty_snapshot_count = 0;
    }
    app_.log(fmt::format("Phone disconnected from /ws session={} clients={}", session_id_, left));
  } else {
    app_.log(fmt::format("Stale phone session closed session={} active={} clients={}", session_id_,
                         ctx_.phones.active_phone_session_id, left));
  }
  // Set before the queue and timer are ended, so the coroutines they wake find it true and leave
  // their loops; the parse worker also discards a message it receives after this.
  stopped_ = true;
  to_glasses_line_.end();
  to_phone_line_.end();
  devices_.stop();
  parse_queue_.close();
  tick_timer_.cancel();
  pacer_.reset();
}

}  // namespace ostrelws
