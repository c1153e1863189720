#include "server/phone_session.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <typeinfo>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "app/settings_store.h"
#include "http/on_worker.h"
#include "parser/factory_calib.h"
#include "parser/system_commands.h"
#include "protocol/debug_log.h"
#include "protocol/packets.h"
#include "protocol/tx_description.h"
#include "protocol/util.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"
#include "scene/system_state.h"
#include "server/auth_frame.h"
#include "server/firmware_ota.h"
#include "server/glasses_controls.h"
#include "server/phone_link.h"
#include "server/ws_diag.h"
#include "recording/command_logger.h"

namespace ostrelws {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;

namespace {

constexpr auto RECEIVE_WAIT = std::chrono::seconds(1);
constexpr double STALL_AFTER_S = 3.0;
constexpr double SLOW_FEED_LOG_MS = 20.0;
constexpr double SLOW_FEED_COUNT_MS = 50.0;
constexpr double BACKPRESSURE_LOG_MS = 5.0;
constexpr double TICK_DBG_EVERY_S = 3.0;
constexpr std::size_t RX_HIST = 32;
constexpr std::size_t TX_HIST = 30;

bool cmds_or_rx() { return log_switches().LOG_CMDS || log_switches().LOG_RX; }

// Which topic switch a packet's transmit log line belongs to.
bool packet_log_switch(int op) {
  auto& s = log_switches();
  switch (op) {
    case IN_OPCODE_TICK:
    case IN_OPCODE_SENSOR_EVENT:
      return s.LOG_TICKS;
    case IN_OPCODE_DOWNLOAD_MIC0:
      return s.LOG_MIC;
    case IN_OPCODE_DOWNLOAD_CAM:
      return s.LOG_CAM;
    default:
      return s.LOG_CMDS;
  }
}

bool is_logged_ack(int acked) {
  switch (acked) {
    case OUT_OPCODE_HANDSHAKE:
    case OUT_OPCODE_ENABLE_DEVICE:
    case OUT_OPCODE_SET_SESSION_PARAM:
    case OUT_OPCODE_UPLOAD_CACHE:
    case OUT_OPCODE_CACHE_ACTIVE:
    case OUT_OPCODE_ZLIB:
    case OUT_OPCODE_UPLOAD_VIDEO:
    case OUT_OPCODE_UPLOAD_OTA:
    case OUT_OPCODE_OTA_START:
    case OUT_OPCODE_UPLOAD_OTA_V2:
      return true;
    default:
      return false;
  }
}

uint32_t ack_misc(ByteView ack) {
  return ack[3] | (ack[4] << 8) | (ack[5] << 16) | (static_cast<uint32_t>(ack[6]) << 24);
}

void log_transmit(ByteView data) {
  if (!log_switches().LOG_TX) return;
  const int op = data[0];
  const bool wanted = packet_log_switch(op) || (op == IN_OPCODE_TICK && data.size() > 1 && data[1] < 5) ||
                      op == IN_OPCODE_SYSTEM_STATUS || op == IN_OPCODE_CACHE_STATUS ||
                      op == IN_OPCODE_STATUS_ACK;
  if (wanted) _dlog(fmt::format("[{}] TX_BIN {} hex={}", log_time_text(), decode_tx_bin(data), to_hex(data)));
}

// The greeting's cache list: the calibration blob first, then what the phone uploaded.
std::vector<CacheItem> connect_cache_items(const Scene& scene) {
  const uint32_t* calib = scene._cache_meta.find({CACHE_TYPE_CALIB_BLOB, CACHE_SLOT_FACTORY_CALIB});
  std::vector<CacheItem> items{{CACHE_SLOT_FACTORY_CALIB, CACHE_TYPE_CALIB_BLOB, calib ? *calib : FACTORY_CALIB_CRC}};
  const auto cached = cached_resource_items(scene);
  items.insert(items.end(), cached.begin(), cached.end());
  return items;
}

}  // namespace

PhoneSession::PhoneSession(ServerContext& ctx, std::shared_ptr<http::WebSocket> ws, int64_t session_id)
    : ctx_(ctx),
      app_(ctx.app),
      ws_(std::move(ws)),
      session_id_(session_id),
      send_lock_(ctx.loop),
      parse_queue_(ctx.loop, PARSE_QUEUE_CAPACITY),
      parser_(ctx.app.scene, &get_logger()),
      tick_timer_(ctx.loop) {}

PhoneSession::~PhoneSession() = default;

const std::string& PhoneSession::peer_address() const { return ws_->remote_address(); }

bool PhoneSession::_is_active() const { return app_.active_phone_session_id == session_id_; }

awaitable<void> PhoneSession::close(uint16_t code, std::chrono::milliseconds timeout) {
  co_await ws_->close(code, timeout);
}

awaitable<void> PhoneSession::run() {
  auto self = shared_from_this();
  const double now = wall_time_s();
  if (now < app_.ota_reboot_until || !app_.scene.powered_on) {
    co_await ws_->close(1000);
    co_return;
  }

  // Takeover: the newest phone wins.
  const auto others = app_.ws_phone_clients;
  for (const auto& other : others) {
    if (other == self) continue;
    try {
      co_await other->close(1000, std::chrono::milliseconds(250));
    } catch (const std::exception&) {
    }
    app_.ws_phone_clients.erase(other);
    publish_phone_peers(app_);
  }

  // A phone that connected while we were closing the others is newer and wins.
  if (!_is_active()) {
    co_await ws_->close(1000);
    _dlog(fmt::format("Stale phone session closed session={} active={} clients={}", session_id_,
                      app_.active_phone_session_id, app_.ws_phone_clients.size()));
    co_return;
  }
  {
    std::lock_guard lock(app_.scene.lock);
    app_.scene.reset();
    app_.ws_phone_clients.insert(self);
    publish_phone_peers(app_);
    app_.scene.phone_connected = true;
    app_.scene.frame_count = 0;
  }
  _dlog(fmt::format("Phone connected to /ws session={} clients={}", session_id_, app_.ws_phone_clients.size()));

  asio::co_spawn(ctx_.loop, [self]() { return self->_tick_sender(); }, asio::detached);
  co_await _send_ready_sequence();
  asio::co_spawn(ctx_.loop, [self]() { return self->_parse_worker(); }, [](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      _dlog(fmt::format("PARSE_WORKER crashed: {}: {}", typeid(ex).name(), ex.what()));
    }
  });

  try {
    co_await _receive_loop();
  } catch (const std::exception& e) {
    _dlog(fmt::format("Phone session {} error: {}", session_id_, e.what()));
  }
  _teardown();
}

awaitable<void> PhoneSession::_send_ready_sequence() {
  Scene& scene = app_.scene;
  try {
    Bytes status;
    Bytes cache_status;
    {
      std::lock_guard lock(scene.lock);
      status = make_current_system_status(scene);
      const auto items = connect_cache_items(scene);
      cache_status = make_in_cache_status(items);
      if (log_switches().LOG_CMDS) _dlog(fmt::format("TX: Initial CACHE_STATUS on connect ({} items)", items.size()));
    }
    co_await send_packet(std::move(status));
    co_await send_packet(std::move(cache_status));
  } catch (const std::exception& e) {
    if (log_switches().LOG_CMDS) _dlog(fmt::format("TX: Initial SYSTEM_STATUS/CACHE_STATUS failed: {}", e.what()));
    co_return;
  }
  try {
    Bytes power;
    Bytes display;
    {
      std::lock_guard lock(scene.lock);
      SystemPowerFields f;
      f.system_on_state = _get_sys_on_state(scene);
      f.brightness = system_power_brightness(scene);
      power = make_in_system_power(f);
      display = make_in_input_event(DEV_TYPE_DISPLAY, 0, scene.display_on);
    }
    co_await send_packet(std::move(power));
    co_await send_packet(std::move(display));
  } catch (const std::exception&) {
  }
}

awaitable<void> PhoneSession::_receive_loop() {
  for (;;) {
    auto message = co_await ws_->receive_for(RECEIVE_WAIT);
    if (!message) {
      if (dead_) co_return;
      _log_stall_if_quiet();
      continue;
    }
    using Kind = http::WebSocket::Message::Kind;
    if (message->kind == Kind::Closed) co_return;
    if (message->kind == Kind::Text) {
      if (!co_await _handle_text(message->data)) co_return;
      continue;
    }
    if (message->data.empty()) continue;
    if (!authenticated_) {
      _dlog(fmt::format("AUTH: session={} sent commands before authenticating; closing (1008)", session_id_));
      co_await ws_->close(1008);
      co_return;
    }

    const double now = wall_time_s();
    const auto size = static_cast<int64_t>(message->data.size());
    const int op0 = static_cast<uint8_t>(message->data[0]);
    app_.last_rx_ts = now;
    app_.rx_bytes += size;
    update_active_diag(app_, session_id_, [&](auto& d) {
      d["rx_packets"] = d["rx_packets"].template get<int64_t>() + 1;
      d["rx_bytes"] = d["rx_bytes"].template get<int64_t>() + size;
      d["rx_last_ts"] = now;
      d["rx_last_opcode"] = op0;
      d["rx_last_len"] = size;
      push_limited(d["rx_hist"], op0, RX_HIST);
    });
    if (log_switches().LOG_RX) {
      const ByteView view(reinterpret_cast<const uint8_t*>(message->data.data()), message->data.size());
      _dlog(fmt::format("RX len={} hex={}", size, to_hex(view.first(std::min<std::size_t>(view.size(), 32)))));
    }

    const double put_start = monotonic_s();
    auto [ec] = co_await parse_queue_.async_send(boost::system::error_code{}, std::move(message->data),
                                                 asio::as_tuple(use_awaitable));
    if (ec) co_return;
    const double put_ms = (monotonic_s() - put_start) * 1000.0;
    const auto qsize = static_cast<int64_t>(++queued_);
    if (put_ms > BACKPRESSURE_LOG_MS && cmds_or_rx()) {
      _dlog(fmt::format("RX->PARSE_Q backpressure: put_ms={:.1f} qsize={} op=0x{:02X} len={}", put_ms, qsize, op0,
                        size));
    }
    update_active_diag(app_, session_id_, [&](auto& d) {
      d["parse_enqueued"] = d["parse_enqueued"].template get<int64_t>() + 1;
      d["parse_last_put_ts"] = wall_time_s();
      d["parse_qsize"] = qsize;
      d["parse_qmax"] = std::max(d["parse_qmax"].template get<int64_t>(), qsize);
    });
  }
}

void PhoneSession::_log_stall_if_quiet() {
  if (!_is_active()) return;
  const double last_rx = app_.last_rx_ts;
  if (last_rx <= 0) return;
  const double now = wall_time_s();
  std::lock_guard lock(app_.ws_diag_mutex);
  auto& d = app_.ws_diag;
  if (now - last_rx <= STALL_AFTER_S || now - d["stall_last_log_ts"].get<double>() <= STALL_AFTER_S) return;
  d["stall_last_log_ts"] = now;
  _dlog(fmt::format(
      "WS_STALL session={} sec_since_last_rx={:.1f} parse_q={} enq={} deq={} last_feed_ms={:.1f} max_feed_ms={:.1f} "
      "slow_feeds={}",
      session_id_, now - last_rx, d["parse_qsize"].get<int64_t>(), d["parse_enqueued"].get<int64_t>(),
      d["parse_dequeued"].get<int64_t>(), d["parse_last_feed_ms"].get<double>(), d["parse_max_feed_ms"].get<double>(),
      d["parse_slow_feeds"].get<int64_t>()));
}

awaitable<bool> PhoneSession::_handle_text(const std::string& text) {
  if (!is_auth_frame(text)) co_return true;
  if (tokens_equal(ctx_.link.auth_token, auth_frame_token(text))) {
    authenticated_ = true;
    co_await _send_text("OK");
    if (log_switches().LOG_CMDS) _dlog("TX AUTH_OK");
    co_return true;
  }
  _dlog(fmt::format("AUTH: session={} refused (wrong access token); closing (1008)", session_id_));
  co_await ws_->close(1008);
  co_return false;
}

awaitable<void> PhoneSession::_tick_sender() {
  auto self = shared_from_this();
  _dlog(fmt::format("TICK_SENDER: Starting heartbeat loop (tick_interval_s={:.3f})", tick_interval_s_));
  while (!stopped_) {
    double pause_s = 0.0;
    try {
      const double now = wall_time_s();
      update_active_diag(app_, session_id_, [&](auto& d) {
        d["tick_attempted"] = d["tick_attempted"].template get<int64_t>() + 1;
        d["tick_last_attempt_ts"] = now;
      });
      const int tick_val = tick_counter_;
      co_await send_packet(make_in_tick(tick_val));
      const int64_t sent = ++app_.ticks_sent;
      app_.last_tick_ts = wall_time_s();
      if (log_switches().LOG_TICKS) _dlog(fmt::format("TICK -> {} (ticks_sent={})", tick_val, sent));
      if (cmds_or_rx() && now - last_tick_dbg_ >= TICK_DBG_EVERY_S) {
        last_tick_dbg_ = now;
        _dlog(fmt::format("TICK_DBG ticks_sent={} tick_interval_s={:.3f}", sent, tick_interval_s_));
      }
      tick_counter_ = (tick_counter_ + 1) & 0xFF;
      _advance_animation();
      pause_s = std::max(0.001, tick_interval_s_);
    } catch (const std::exception& e) {
      _dlog(fmt::format("TICK_SENDER ERROR: {}", e.what()));
      pause_s = 1.0;
    }
    if (stopped_) break;
    tick_timer_.expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(pause_s)));
    auto [ec] = co_await tick_timer_.async_wait(asio::as_tuple(use_awaitable));
    if (ec) break;
  }
  _dlog(fmt::format("TICK_SENDER: Stopped (total_ticks={})", app_.ticks_sent.load()));
}

// The animation clock follows the wall clock. The loop must not wait behind a long
// interpreter drain: when the scene is busy this tick leaves the frames to the next
// advance, which catches up on the elapsed time.
void PhoneSession::_advance_animation() {
  std::unique_lock lock(app_.scene.lock, std::try_to_lock);
  if (!lock.owns_lock() || !app_.scene.advance_to_time(wall_time_s())) return;
  std::lock_guard snapshot_lock(app_.snapshot_mutex);
  app_.last_snapshot.reset();
}

awaitable<void> PhoneSession::_parse_worker() {
  auto self = shared_from_this();
  while (!stopped_) {
    auto [ec, message] = co_await parse_queue_.async_receive(asio::as_tuple(use_awaitable));
    if (ec || stopped_) break;
    const auto qsize = static_cast<int64_t>(--queued_);
    update_active_diag(app_, session_id_, [&](auto& d) {
      d["parse_dequeued"] = d["parse_dequeued"].template get<int64_t>() + 1;
      d["parse_last_get_ts"] = wall_time_s();
      d["parse_qsize"] = qsize;
      d["parse_qmax"] = std::max(d["parse_qmax"].template get<int64_t>(), qsize);
    });

    const double start = monotonic_s();
    const ByteView chunk(reinterpret_cast<const uint8_t*>(message.data()), message.size());
    try {
      co_await http::on_worker(ctx_.workers, [this, chunk]() { parser_.feed(chunk); });
    } catch (const std::exception& e) {
      std::printf("CRITICAL PARSER ERROR: %s\n  (%s)\n", e.what(), typeid(e).name());
      std::fflush(stdout);
    }
    const double dt_ms = (monotonic_s() - start) * 1000.0;
    if (dt_ms > SLOW_FEED_LOG_MS && cmds_or_rx()) {
      _dlog(fmt::format("PARSE feed slow: dt_ms={:.1f} qsize={} op=0x{:02X} len={}", dt_ms, qsize,
                        message.empty() ? -1 : static_cast<uint8_t>(message[0]), message.size()));
    }
    update_active_diag(app_, session_id_, [&](auto& d) {
      d["parse_last_feed_ms"] = dt_ms;
      d["parse_max_feed_ms"] = std::max(d["parse_max_feed_ms"].template get<double>(), dt_ms);
      if (dt_ms > SLOW_FEED_COUNT_MS) d["parse_slow_feeds"] = d["parse_slow_feeds"].template get<int64_t>() + 1;
    });

    while (!parser_.replies.empty()) {
      Reply reply = std::move(parser_.replies.front());
      parser_.replies.pop_front();
      try {
        co_await _act_on(std::move(reply));
      } catch (const std::exception& e) {
        _dlog(fmt::format("Reply action failed: {}", e.what()));
      }
    }
  }
}

awaitable<void> PhoneSession::_act_on(Reply reply) {
  Scene& scene = app_.scene;
  if (auto* packet = std::get_if<Bytes>(&reply)) {
    if (packet->empty()) co_return;
    const int op = (*packet)[0];
    if (op == IN_OPCODE_STATUS_ACK && packet->size() >= 7 && cmds_or_rx() && is_logged_ack((*packet)[1])) {
      _dlog(fmt::format("TX STATUS_ACK acked=0x{:02X} err={} misc=0x{:08X} len={}", (*packet)[1], (*packet)[2],
                        ack_misc(*packet), packet->size()));
    }
    if (op == IN_OPCODE_SYSTEM_STATUS) {
      std::lock_guard lock(scene.lock);
      *packet = make_current_system_status(scene);
    }
    co_await send_packet(std::move(*packet));
  } else if (auto* ev = std::get_if<EvEnableDevice>(&reply)) {
    co_await _enable_device(*ev);
  } else if (auto* ev = std::get_if<EvBrightness>(&reply)) {
    const int value = std::clamp(ev->brightness, 0, 255);
    {
      std::lock_guard lock(scene.lock);
      scene.brightness = value;
    }
    persist_sim_setting("brightness", value);
  } else if (auto* ev = std::get_if<EvSessionParams>(&reply)) {
    tick_interval_s_ = std::max(0.001, ev->tick_ms / 1000.0);
    if (cmds_or_rx()) {
      _dlog(fmt::format("SESSION_PARAMS tick_ms={} interval_units={} tick_interval_s={:.3f}", ev->tick_ms,
                        ev->interval_units, tick_interval_s_));
    }
    update_active_diag(app_, session_id_, [&](auto& d) {
      d["session_tick_ms"] = ev->tick_ms;
      d["session_interval_units"] = ev->interval_units;
      d["tick_interval_s"] = tick_interval_s_;
    });
  } else if (std::holds_alternative<EvOtaComplete>(reply)) {
    co_await _apply_ota_fw_bump(ctx_);
  } else if (std::holds_alternative<EvOtaFail>(reply)) {
    co_await _disconnect_all_phones(app_);
  } else if (auto* ev = std::get_if<EvPlaySound>(&reply)) {
    bool cached = false;
    {
      std::lock_guard lock(scene.lock);
      cached = scene._cache_sounds.count(ev->slot) > 0;
    }
    if (!(ev->flags & SOUND_FLAG_STOP) && !cached) {
      _dlog(fmt::format("PLAY_SOUND slot={}: no cached sound resource for this slot (ignored)", ev->slot));
    }
  }
  // Speaker audio and camera requests reach the devices once those are emulated.
}

awaitable<void> PhoneSession::_enable_device(const EvEnableDevice& ev) {
  Scene& scene = app_.scene;
  Bytes status;
  {
    std::lock_guard lock(scene.lock);
    if (ev.enable == 1) {
      scene.enabled_devices.insert(ev.device_type);
    } else if (ev.enable == 0) {
      scene.enabled_devices.erase(ev.device_type);
    }
    if (ev.device_type == DEV_TYPE_AUTO_BRIGHTNESS) {
      scene.auto_brightness_enabled = ev.enable == 1;
      scene.auto_brightness_gain = std::clamp(ev.value, 0, 255);
    }
    status = make_current_system_status(scene);
  }
  co_await send_packet(std::move(status));

  const bool ambient_on = ev.device_type == DEV_TYPE_AMBIENT && ev.enable == 1;
  if (ev.device_type == DEV_TYPE_AUTO_BRIGHTNESS || ambient_on) {
    co_await _broadcast_ambient_and_auto_brightness(app_, true);
  }
}

awaitable<bool> PhoneSession::_link_send(ByteView data) {
  if (!pacer_) pacer_.emplace(ctx_.link.ble_bytes_per_sec, monotonic_s());
  const double wait_s = pacer_->reserve(data.size(), monotonic_s());
  if (wait_s > 0) {
    asio::steady_timer timer(ctx_.loop);
    timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(wait_s)));
    co_await timer.async_wait(asio::as_tuple(use_awaitable));
  }
  co_return co_await ws_->send_binary(data);
}

awaitable<bool> PhoneSession::send_packet(Bytes packet) {
  if (packet.empty()) co_return true;
  log_transmit(packet);
  bool ok = false;
  {
    auto guard = co_await send_lock_.acquire();
    ok = co_await _link_send(packet);
  }
  if (ok) {
    _note_sent(packet);
  } else {
    _note_failed(packet);
  }
  co_return ok;
}

awaitable<bool> PhoneSession::send_download_chunked(int opcode, Bytes payload, int blob_type_u16, int chunk_size) {
  const auto chunks = download_chunks(opcode, payload, blob_type_u16, chunk_size);
  std::size_t sent = 0;
  for (const Bytes& chunk : chunks) {
    const std::size_t data_size = chunk.size() - 7;
    sent += data_size;
    if (opcode == IN_OPCODE_DOWNLOAD_CAM && log_switches().LOG_TX) {
      const int idx = chunk[3] | (chunk[4] << 8);
      _dlog(fmt::format("TX_CAM_PKT: op=0x{:02X} pkt={} size={} progress={}/{} last={}", opcode, idx & 0x7FFF,
                        data_size, sent, payload.size(), (idx & 0x8000) ? "True" : "False"));
    }
    if (!co_await send_packet(chunk)) co_return false;
  }
  co_return true;
}

awaitable<bool> PhoneSession::_send_text(std::string text) {
  bool ok = false;
  {
    auto guard = co_await send_lock_.acquire();
    ok = co_await ws_->send_text(text);
  }
  if (log_switches().LOG_CMDS) _dlog(fmt::format("TX_TEXT len={} text='{}'", text.size(), text));
  if (!ok) dead_ = true;
  co_return ok;
}

void PhoneSession::_note_sent(ByteView data) {
  const int op = data[0];
  const double now = wall_time_s();
  update_active_diag(app_, session_id_, [&](auto& d) {
    d["tx_packets"] = d["tx_packets"].template get<int64_t>() + 1;
    d["tx_bytes"] = d["tx_bytes"].template get<int64_t>() + static_cast<int64_t>(data.size());
    d["tx_last_ts"] = now;
    d["tx_last_opcode"] = op;
    d["tx_last_len"] = data.size();
    push_limited(d["tx_hist"], op, TX_HIST);
    switch (op) {
      case IN_OPCODE_TICK:
        d["tick_sent_ok"] = d["tick_sent_ok"].template get<int64_t>() + 1;
        d["tick_last_ok_ts"] = now;
        break;
      case IN_OPCODE_SENSOR_EVENT:
        if (data.size() > 1 && data[1] == DEV_TYPE_QUAT) {
          d["quat_sent"] = d["quat_sent"].template get<int64_t>() + 1;
          d["quat_last_ts"] = now;
        }
        break;
      case IN_OPCODE_SYSTEM_STATUS:
        d["tx_last_system_status_ts"] = now;
        break;
      case IN_OPCODE_CACHE_STATUS:
        d["tx_last_cache_status_ts"] = now;
        break;
      case IN_OPCODE_DOWNLOAD_BLOB:
        d["tx_last_download_blob_ts"] = now;
        break;
      case IN_OPCODE_STATUS_ACK: {
        d["tx_last_status_ack_ts"] = now;
        auto field = [&](std::size_t i) { return data.size() > i ? static_cast<int64_t>(data[i]) : -1; };
        const int64_t misc = data.size() >= 7 ? static_cast<int64_t>(ack_misc(data)) : -1;
        nlohmann::ordered_json rec = {{"acked", field(1)}, {"err", field(2)}, {"misc", misc}};
        d["tx_last_status_ack"] = rec;
        push_limited(d["tx_status_ack_hist"], rec, TX_HIST);
        break;
      }
      default:
        break;
    }
  });
}

void PhoneSession::_note_failed(ByteView data) {
  dead_ = true;
  update_active_diag(app_, session_id_, [&](auto& d) {
    d["tx_fail"] = d["tx_fail"].template get<int64_t>() + 1;
    d["tx_last_error"] = "disconnect/connection/runtime";
    if (data[0] == IN_OPCODE_TICK) d["tick_send_fail"] = d["tick_send_fail"].template get<int64_t>() + 1;
  });
}

void PhoneSession::_teardown() {
  auto self = shared_from_this();
  app_.ws_phone_clients.erase(self);
  publish_phone_peers(app_);
  const std::size_t left = app_.ws_phone_clients.size();
  app_.scene.phone_connected = left > 0;
  if (_is_active()) {
    {
      std::lock_guard lock(app_.scene.lock);
      app_.scene.reset();
    }
    {
      std::lock_guard lock(app_.snapshot_mutex);
      app_.last_snapshot.reset();
      app_._empty_snapshot_count = 0;
    }
    _dlog(fmt::format("Phone disconnected from /ws session={} clients={}", session_id_, left));
  } else {
    _dlog(fmt::format("Stale phone session closed session={} active={} clients={}", session_id_,
                      app_.active_phone_session_id, left));
  }
  stopped_ = true;
  parse_queue_.close();
  tick_timer_.cancel();
  pacer_.reset();
}

}  // namespace ostrelws
