/*
 * Keeps running counters and short histories of one phone session's traffic and turns them into an
 * ordered JSON document. The note functions update a LinkDiagnostics in place, with the time
 * passed in, and take no lock themselves. For output, to_json() walks one table of keys and
 * members, and overloads chosen by the member's type decide how each value is written.
 */
#include "server/link_diagnostics.h"

#include <algorithm>

#include "protocol/vocabulary.h"

namespace ostrelws {

namespace {

// Appends, then trims from the front, so the list keeps the newest `max` values, oldest first.
template <class T>
void push_limited(std::deque<T>& list, T value, std::size_t max) {
  list.push_back(std::move(value));
  while (list.size() > max) list.pop_front();
}

// The size is compared before the index is used, so a short packet gives -1 instead of a read past
// its end.
int64_t packet_byte(ByteView packet, std::size_t i) { return packet.size() > i ? packet[i] : -1; }

using nlohmann::ordered_json;

// How an empty optional field shows in the document.
enum class WhenEmpty { null, empty_object, left_out };

// Every key of the document in its order, with its field.
template <class Visit>
void visit_link_diagnostics(Visit&& visit) {
  using D = LinkDiagnostics;
  // The order of these calls is the order of the keys, as ordered_json keeps insertion order. A
  // field added to LinkDiagnostics shows in the document only once it has a line here.
  visit("active_session_id", &D::active_session_id);
  visit("this_session_id", &D::this_session_id);
  visit("rx_packets", &D::rx_packets);
  visit("rx_bytes", &D::rx_bytes);
  visit("rx_last_ts", &D::rx_last_ts);
  visit("rx_hist", &D::rx_hist);
  visit("parse_enqueued", &D::parse_enqueued);
  visit("parse_dequeued", &D::parse_dequeued);
  visit("parse_qsize", &D::parse_qsize);
  visit("parse_qmax", &D::parse_qmax);
  visit("parse_last_put_ts", &D::parse_last_put_ts);
  visit("parse_last_get_ts", &D::parse_last_get_ts);
  visit("parse_last_feed_ms", &D::parse_last_feed_ms);
  visit("parse_max_feed_ms", &D::parse_max_feed_ms);
  visit("parse_slow_feeds", &D::parse_slow_feeds);
  visit("stall_last_log_ts", &D::stall_last_log_ts);
  visit("tx_packets", &D::tx_packets);
  visit("tx_bytes", &D::tx_bytes);
  visit("tx_last_ts", &D::tx_last_ts);
  visit("tx_last_opcode", &D::tx_last_opcode);
  visit("tx_last_len", &D::tx_last_len);
  visit("tx_fail", &D::tx_fail);
  visit("tx_last_error", &D::tx_last_error);
  visit("tx_hist", &D::tx_hist);
  visit("tick_attempted", &D::tick_attempted);
  visit("tick_sent_ok", &D::tick_sent_ok);
  visit("tick_send_fail", &D::tick_send_fail);
  visit("tick_last_attempt_ts", &D::tick_last_attempt_ts);
  visit("tick_last_ok_ts", &D::tick_last_ok_ts);
  visit("session_tick_ms", &D::session_tick_ms);
  visit("session_interval_units", &D::session_interval_units);
  visit("tick_interval_s", &D::tick_interval_s);
  visit("tx_last_system_status_ts", &D::tx_last_system_status_ts);
  visit("tx_last_cache_status_ts", &D::tx_last_cache_status_ts);
  visit("tx_last_download_blob_ts", &D::tx_last_download_blob_ts);
  visit("tx_last_status_ack_ts", &D::tx_last_status_ack_ts);
  // Reads as {} rather than null until the first acknowledgement has been sent.
  visit("tx_last_status_ack", &D::tx_last_status_ack, WhenEmpty::empty_object);
  visit("tx_status_ack_hist", &D::tx_status_ack_hist);
  visit("quat_sent", &D::quat_sent);
  visit("quat_last_ts", &D::quat_last_ts);
  visit("quat_div", &D::quat_div);
  visit("quat_cap_hz", &D::quat_cap_hz);
  visit("quat_freq_hz", &D::quat_freq_hz);
  visit("quat_sleep_s", &D::quat_sleep_s);
  visit("quat_task_starts", &D::quat_task_starts);
  // A message's opcode and length come last, once there was one.
  visit("rx_last_opcode", &D::rx_last_opcode, WhenEmpty::left_out);
  visit("rx_last_len", &D::rx_last_len, WhenEmpty::left_out);
}

// Overload resolution prefers this plain function to the templates below, for a lone record and
// for the items of a deque alike.
ordered_json field_json(const StatusAckRecord& r) { return {{"acked", r.acked}, {"err", r.err}, {"misc", r.misc}}; }

template <class T>
ordered_json field_json(const T& value) {
  return ordered_json(value);
}

template <class T>
ordered_json field_json(const std::deque<T>& list) {
  // Made as an array from the start, so an empty history is written as [] and not as null.
  ordered_json array = ordered_json::array();
  for (const T& item : list) array.push_back(field_json(item));
  return array;
}

template <class T>
void put_field(ordered_json& doc, const char* key, const T& value, WhenEmpty) {
  doc[key] = field_json(value);
}

// More specialised than the template above, so optional members come here. An empty left_out field
// matches no branch and adds no key at all.
template <class T>
void put_field(ordered_json& doc, const char* key, const std::optional<T>& value, WhenEmpty when_empty) {
  if (value) {
    doc[key] = field_json(*value);
  } else if (when_empty == WhenEmpty::null) {
    doc[key] = nullptr;
  } else if (when_empty == WhenEmpty::empty_object) {
    doc[key] = ordered_json::object();
  }
}

}  // namespace

// Builds a new object rather than clearing an old one, so no counter or history of an earlier
// session carries over.
LinkDiagnostics fresh_link_diagnostics(int64_t session_id) {
  LinkDiagnostics d;
  d.active_session_id = session_id;
  d.this_session_id = session_id;
  return d;
}

StatusAckRecord status_ack_record(ByteView packet) {
  StatusAckRecord r{packet_byte(packet, 1), packet_byte(packet, 2), -1};
  // Bytes 3 to 6 hold misc, lowest byte first: 78 56 34 12 gives 0x12345678. The last byte is
  // widened to 64 bits before its shift, so a value of 0x80 or more stays positive instead of
  // reaching the sign bit of an int.
  if (packet.size() >= 7) {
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
  // The highest length seen: it only rises, while parse_qsize follows the queue down as well.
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
  // Strictly above the limit, so a feed of exactly slow_feed_ms is not counted as slow.
  if (feed_ms > slow_feed_ms) ++d.parse_slow_feeds;
}

// The packet must hold at least one byte: the first is its opcode and is read without a size
// check. The totals cover every packet, and the switch then adds what is kept per opcode.
void note_sent(LinkDiagnostics& d, ByteView packet, double now) {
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
      // Sensor events of another device type count in the tx totals but leave the quat fields
      // alone.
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
      push_limited(d.tx_status_ack_hist, record, TX_HIST_MAX);
      break;
    }
    default:
      break;
  }
}

void note_send_failed(LinkDiagnostics& d, ByteView packet) {
  ++d.tx_fail;
  // Stays in place after later successful sends, as note_sent() does not clear it. A failed packet
  // adds nothing to tx_packets or tx_bytes.
  d.tx_last_error = "disconnect/connection/runtime";
  if (packet[0] == IN_OPCODE_TICK) ++d.tick_send_fail;
}

ordered_json to_json(const LinkDiagnostics& d) {
  ordered_json doc = ordered_json::object();
  // The `auto` parameter gives one instance per member type, which is what selects the put_field
  // overload. The default argument lets table lines without a third value mean null.
  visit_link_diagnostics([&](const char* key, auto member, WhenEmpty when_empty = WhenEmpty::null) {
    put_field(doc, key, d.*member, when_empty);
  });
  return doc;
}

}  // namespace ostrelws
