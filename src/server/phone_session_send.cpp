// The session's outward half: paced sending under the send lock, and its diagnostics.
#include "server/phone_session.h"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <fmt/format.h>

#include "base/debug_log.h"
#include "protocol/packets.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "server/link_logging.h"
#include "server/loop_poll.h"

namespace ostrelws {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;

namespace {

constexpr auto TEXT_DRAIN_LIMIT = std::chrono::seconds(2);

}  // namespace

// The `default` profile paces with the token bucket and writes at once; the others hand the
// packet to the model and let the delay line write it when it arrives. Packets still held
// after a profile change keep their place ahead of newer ones.
awaitable<bool> PhoneSession::_link_send(ByteView data) {
  _refresh_link_model();
  if (link_profile_->kind == LinkKind::pacer && to_phone_line_.held_bytes() == 0) {
    if (!pacer_) pacer_.emplace(ctx_.link.ble_bytes_per_sec, monotonic_s());
    const double now = monotonic_s();
    const double wait_s = pacer_->reserve(data.size(), now);
    link_model_->to_phone.note_paced(data.size(), now, now + std::max(0.0, wait_s));
    if (wait_s > 0) {
      asio::steady_timer timer(ctx_.loop);
      timer.expires_after(steady_duration(wait_s));
      co_await timer.async_wait(asio::as_tuple(use_awaitable));
    }
    co_return co_await ws_->send_binary(data);
  }
  if (dead_ || !co_await to_phone_line_.wait_for_room()) co_return false;
  const double arrival = link_model_->to_phone.submit(data.size(), monotonic_s());
  to_phone_line_.put(std::string(reinterpret_cast<const char*>(data.data()), data.size()), arrival);
  co_return true;
}

awaitable<bool> PhoneSession::send_packet(Bytes packet) {
  if (packet.empty()) co_return true;
  log_transmit(app_.log, packet);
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
    if (opcode == IN_OPCODE_DOWNLOAD_CAM && app_.log.switches.LOG_TX) {
      const int idx = chunk[3] | (chunk[4] << 8);
      app_.log(fmt::format("TX_CAM_PKT: op=0x{:02X} pkt={} size={} progress={}/{} last={}", opcode, idx & 0x7FFF,
                           data_size, sent, payload.size(), (idx & 0x8000) ? "True" : "False"));
    }
    if (!co_await send_packet(chunk)) co_return false;
  }
  co_return true;
}

awaitable<bool> PhoneSession::_send_text(std::string text) {
  bool ok = false;
  // A text frame does not cross the modelled link; it waits for the packets before it.
  co_await poll_until([this] { return to_phone_line_.settled(); }, TEXT_DRAIN_LIMIT);
  {
    auto guard = co_await send_lock_.acquire();
    ok = co_await ws_->send_text(text);
  }
  if (app_.log.switches.LOG_CMDS) app_.log(fmt::format("TX_TEXT len={} text='{}'", text.size(), text));
  if (!ok) dead_ = true;
  co_return ok;
}

void PhoneSession::_note_sent(ByteView data) {
  const double now = wall_time_s();
  _update_diag([&](LinkDiagnostics& d) { note_sent(d, data, now); });
}

void PhoneSession::note_orientation_stream(const link::OrientationStreamFacts& facts) {
  _update_diag([&](LinkDiagnostics& d) {
    d.quat_div = facts.divider;
    d.quat_cap_hz = facts.cap_hz;
    d.quat_freq_hz = facts.freq_hz;
    d.quat_sleep_s = facts.sleep_s;
    ++d.quat_task_starts;
  });
}

void PhoneSession::_note_failed(ByteView data) {
  dead_ = true;
  _update_diag([&](LinkDiagnostics& d) { note_send_failed(d, data); });
}

}  // namespace ostrelws
