#pragma once
// Diagnostics of the active phone session, shown by the status endpoint as "ws_diag".
// Only the active session writes them, under the registry's mutex.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/bytes.h"

namespace ostrelws {

inline constexpr std::size_t RX_HIST_MAX = 32;
inline constexpr std::size_t TX_HIST_MAX = 30;

// A STATUS_ACK as sent; -1 for what the packet was too short to hold.
struct StatusAckRecord {
  int64_t acked = -1;
  int64_t err = -1;
  int64_t misc = -1;
};

struct LinkDiagnostics {
  int64_t active_session_id = 0;
  int64_t this_session_id = 0;
  int64_t rx_packets = 0;
  int64_t rx_bytes = 0;
  double rx_last_ts = 0.0;
  std::optional<int> rx_last_opcode;  // absent until the first message
  std::optional<int64_t> rx_last_len;
  std::deque<int> rx_hist;
  int64_t parse_enqueued = 0;
  int64_t parse_dequeued = 0;
  int64_t parse_qsize = 0;
  int64_t parse_qmax = 0;
  double parse_last_put_ts = 0.0;
  double parse_last_get_ts = 0.0;
  double parse_last_feed_ms = 0.0;
  double parse_max_feed_ms = 0.0;
  int64_t parse_slow_feeds = 0;
  double stall_last_log_ts = 0.0;
  int64_t tx_packets = 0;
  int64_t tx_bytes = 0;
  double tx_last_ts = 0.0;
  std::optional<int> tx_last_opcode;
  int64_t tx_last_len = 0;
  int64_t tx_fail = 0;
  std::string tx_last_error;
  std::deque<int> tx_hist;
  int64_t tick_attempted = 0;
  int64_t tick_sent_ok = 0;
  int64_t tick_send_fail = 0;
  double tick_last_attempt_ts = 0.0;
  double tick_last_ok_ts = 0.0;
  std::optional<int> session_tick_ms;
  std::optional<int> session_interval_units;
  double tick_interval_s = 0.045;
  double tx_last_system_status_ts = 0.0;
  double tx_last_cache_status_ts = 0.0;
  double tx_last_download_blob_ts = 0.0;
  double tx_last_status_ack_ts = 0.0;
  std::optional<StatusAckRecord> tx_last_status_ack;
  std::deque<StatusAckRecord> tx_status_ack_hist;
  int64_t quat_sent = 0;
  double quat_last_ts = 0.0;
  std::optional<int> quat_div;
  std::optional<double> quat_cap_hz;
  std::optional<double> quat_freq_hz;
  std::optional<double> quat_sleep_s;
  int64_t quat_task_starts = 0;
};

LinkDiagnostics fresh_link_diagnostics(int64_t session_id);

StatusAckRecord status_ack_record(ByteView packet);

// A binary message from the phone.
void note_received(LinkDiagnostics& d, int opcode, int64_t size, double now);
// The parse queue's length after a put or a get.
void note_enqueued(LinkDiagnostics& d, int64_t qsize, double now);
void note_dequeued(LinkDiagnostics& d, int64_t qsize, double now);
void note_feed(LinkDiagnostics& d, double feed_ms, double slow_feed_ms);
// A packet this session sent, or failed to send.
void note_sent(LinkDiagnostics& d, ByteView packet, double now);
void note_send_failed(LinkDiagnostics& d, ByteView packet);

// The "ws_diag" document; a message's opcode and length come last, once there was one.
nlohmann::ordered_json to_json(const LinkDiagnostics& d);

}  // namespace ostrelws
