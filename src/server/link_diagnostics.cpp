/*
 * Keeps running figures on a session's link and turns them into JSON. The note functions are
 * called once per event, for packets received, queued, parsed, sent or failed, and update
 * counters, last values and short histories in a LinkDiagnostics; to_json reads that record. Times
 * come from the caller, so they should all be on one clock. Nothing here locks, so calls on the
 * same record must not overlap.
 */
#include "server/link_diagnostics.h"

#include <algorithm>

#include "protocol/vocabulary.h"

namespace ostrelws {

namespace {

// Keeps the newest max entries: with a limit of 3, adding 4 to 1, 2, 3 leaves 2, 3, 4.
template <class T>
void push_limited(std::deque<T>& list, T value, std::size_t max) {
  list.push_back(std::move(value));
  while (list.size() > max) list.pop_front();
}

// -1 stands for a byte beyond the packet's end, to keep it apart from 0, which is a real value.
int64_t packet_byte(ByteView packet, std::size_t i) { return packet.size() > i ? packet[i] : -1; }

// An unset value becomes null, so its key stays in the JSON.
template <class T>
nlohmann::ordered_json optional_value(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json ack_json(const StatusAckRecord& r) {
  return {{"acked", r.acked}, {"err", r.err}, {"misc", r.misc}};
}

}  // namespace

LinkDiagnostics fresh_link_diagnostics(int64_t session_id) {
  LinkDiagnostics d;
  d.active_session_id = session_id;
  d.this_session_id = session_id;
  return d;
}

StatusAckRecord status_ack_record(ByteView packet) {
  StatusAckRecord r{packet_byte(packet, 1), packet_byte(packet, 2), -1};
  if (packet.size() >= 7) {
    // Bytes 3 to 6 are a little-endian number: 01 02 00 00 gives 1 + 512 = 513. The last byte is
    // widened first, because 128 or more shifted by 24 as an int would reach the sign bit. A
    // packet under 7 bytes keeps misc at -1.
    r.misc = packet[3] | (packet[4] << 8) | (packet[5] << 16) | (static_cast<int64_t>(packet[6]) << 24);
  }
  return r;
}

void note_received(LinkDiagnostics& d, int opcode, int64_t size, double now) {
  ++d.rx_packets;
  d.rx_bytes += size;
  d.rx_last_ts = now;
  d.rx_last_opcode = opcode;
  d.rx_last_len = size;
  push_limited(d.rx_hist, opcode, RX_HIST_MAX);
}

void note_enqueued(LinkDiagnostics& d, int64_t qsize, double now) {
  ++d.parse_enqueued;
  d.parse_last_put_ts = now;
  d.parse_qsize = qsize;
  d.parse_qmax = std::max(d.parse_qmax, qsize);
}

void note_dequeued(LinkDiagnostics& d, int64_t qsize, double now) {
  ++d.parse_dequeued;
  d.parse_last_get_ts = now;
  d.parse_qsize = qsize;
  d.parse_qmax = std::max(d.parse_qmax, qsize);
}

void note_feed(LinkDiagnostics& d, double feed_ms, double slow_feed_ms) {
  d.parse_last_feed_ms = feed_ms;
  d.parse_max_feed_ms = std::max(d.parse_max_feed_ms, feed_ms);
  // Strictly above the limit: a feed that takes exactly slow_feed_ms is not counted as slow.
  if (feed_ms > slow_feed_ms) ++d.parse_slow_feeds;
}

void note_sent(LinkDiagnostics& d, ByteView packet, double now) {
  // The packet must hold at least its opcode, as packet[0] is read without a size check. This is
  // for packets that went out; note_send_failed takes the other case.
  const int op = packet[0];
  ++d.tx_packets;
  d.tx_bytes += static_cast<int64_t>(packet.size());
  d.tx_last_ts = now;
  d.tx_last_opcode = op;
  d.tx_last_len = static_cast<int64_t>(packet.size());
  push_limited(d.tx_hist, op, TX_HIST_MAX);
  switch (op) {
    case IN_OPCODE_TICK:
      ++d.tick_sent_ok;
      d.tick_last_ok_ts = now;
      break;
    case IN_OPCODE_SENSOR_EVENT:
      // Sensor events share one opcode, so the second byte tells the device; other sensors count
      // only in the totals.
      if (packet.size() > 1 && packet[1] == DEV_TYPE_QUAT) {
        ++d.quat_sent;
        d.quat_last_ts = now;
      }
      break;
    case IN_OPCODE_SYSTEM_STATUS:
      d.tx_last_system_status_ts = now;
      break;
    case IN_OPCODE_CACHE_STATUS:
      d.tx_last_cache_status_ts = now;
      break;
    case IN_OPCODE_DOWNLOAD_BLOB:
      d.tx_last_download_blob_ts = now;
      break;
    case IN_OPCODE_STATUS_ACK: {
      d.tx_last_status_ack_ts = now;
      const StatusAckRecord record = status_ack_record(packet);
      d.tx_last_status_ack = record;
      // Acks have a history of their own, so other traffic does not push them out as it does in
      // tx_hist.
      push_limited(d.tx_status_ack_hist, record, TX_HIST_MAX);
      break;
    }
    default:
      break;
  }
}

// A failed packet leaves tx_packets, tx_bytes and tx_hist alone. The error text is the same
// whatever the cause. As in note_sent, the packet must not be empty.
void note_send_failed(LinkDiagnostics& d, ByteView packet) {
  ++d.tx_fail;
  d.tx_last_error = "disconnect/connection/runtime";
  if (packet[0] == IN_OPCODE_TICK) ++d.tick_send_fail;
}

nlohmann::ordered_json to_json(const LinkDiagnostics& d) {
  using nlohmann::ordered_json;
  ordered_json acks = ordered_json::array();
  for (const StatusAckRecord& r : d.tx_status_ack_hist) acks.push_back(ack_json(r));
  // ordered_json keeps the keys in the order they are set here.
  ordered_json j = ordered_json::object();
  j["active_session_id"] = d.active_session_id;
  j["this_session_id"] = d.this_session_id;
  j["rx_packets"] = d.rx_packets;
  j["rx_bytes"] = d.rx_bytes;
  j["rx_last_ts"] = d.rx_last_ts;
  j["rx_hist"] = d.rx_hist;
  j["parse_enqueued"] = d.parse_enqueued;
  j["parse_dequeued"] = d.parse_dequeued;
  j["parse_qsize"] = d.parse_qsize;
  j["parse_qmax"] = d.parse_qmax;
  j["parse_last_put_ts"] = d.parse_last_put_ts;
  j["parse_last_get_ts"] = d.parse_last_get_ts;
  j["parse_last_feed_ms"] = d.parse_last_feed_ms;
  j["parse_max_feed_ms"] = d.parse_max_feed_ms;
  j["parse_slow_feeds"] = d.parse_slow_feeds;
  j["stall_last_log_ts"] = d.stall_last_log_ts;
  j["tx_packets"] = d.tx_packets;
  j["tx_bytes"] = d.tx_bytes;
  j["tx_last_ts"] = d.tx_last_ts;
  j["tx_last_opcode"] = optional_value(d.tx_last_opcode);
  j["tx_last_len"] = d.tx_last_len;
  j["tx_fail"] = d.tx_fail;
  j["tx_last_error"] = d.tx_last_error;
  j["tx_hist"] = d.tx_hist;
  j["tick_attempted"] = d.tick_attempted;
  j["tick_sent_ok"] = d.tick_sent_ok;
  j["tick_send_fail"] = d.tick_send_fail;
  j["tick_last_attempt_ts"] = d.tick_last_attempt_ts;
  j["tick_last_ok_ts"] = d.tick_last_ok_ts;
  j["session_tick_ms"] = optional_value(d.session_tick_ms);
  j["session_interval_units"] = optional_value(d.session_interval_units);
  j["tick_interval_s"] = d.tick_interval_s;
  j["tx_last_system_status_ts"] = d.tx_last_system_status_ts;
  j["tx_last_cache_status_ts"] = d.tx_last_cache_status_ts;
  j["tx_last_download_blob_ts"] = d.tx_last_download_blob_ts;
  j["tx_last_status_ack_ts"] = d.tx_last_status_ack_ts;
  // Before the first ack this is an empty object, not null.
  j["tx_last_status_ack"] = d.tx_last_status_ack ? ack_json(*d.tx_last_status_ack) : ordered_json::object();
  j["tx_status_ack_hist"] = std::move(acks);
  j["quat_sent"] = d.quat_sent;
  j["quat_last_ts"] = d.quat_last_ts;
  j["quat_div"] = optional_value(d.quat_div);
  j["quat_cap_hz"] = optional_value(d.quat_cap_hz);
  j["quat_freq_hz"] = optional_value(d.quat_freq_hz);
  j["quat_sleep_s"] = optional_value(d.quat_sleep_s);
  j["quat_task_starts"] = d.quat_task_starts;
  // These two keys are left out while unset, whereas an unset tx_last_opcode shows as null.
  if (d.rx_last_opcode) j["rx_last_opcode"] = *d.rx_last_opcode;
  if (d.rx_last_len) j["rx_last_len"] = *d.rx_last_len;
  return j;
}

}  // namespace ostrelws
