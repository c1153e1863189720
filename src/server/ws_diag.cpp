/*
 * Provides the starting diagnostics record for a phone session and a helper that keeps a history
 * list short.
 */
#include "server/ws_diag.h"

namespace ostrelws {

// Creates the counters, times and histories up front, so a reader finds the same keys before any
// traffic. Null marks values not known yet, as opposed to a count of 0, and both session ids start
// out equal. Insertion order is kept, so moving a line moves the field in the output.
nlohmann::ordered_json fresh_ws_diag(int64_t session_id) {
  using nlohmann::ordered_json;
  ordered_json d = ordered_json::object();
  d["active_session_id"] = session_id;
  d["this_session_id"] = session_id;
  d["rx_packets"] = 0;
  d["rx_bytes"] = 0;
  d["rx_last_ts"] = 0.0;
  d["rx_hist"] = ordered_json::array();
  d["parse_enqueued"] = 0;
  d["parse_dequeued"] = 0;
  d["parse_qsize"] = 0;
  d["parse_qmax"] = 0;
  d["parse_last_put_ts"] = 0.0;
  d["parse_last_get_ts"] = 0.0;
  d["parse_last_feed_ms"] = 0.0;
  d["parse_max_feed_ms"] = 0.0;
  d["parse_slow_feeds"] = 0;
  d["stall_last_log_ts"] = 0.0;
  d["tx_packets"] = 0;
  d["tx_bytes"] = 0;
  d["tx_last_ts"] = 0.0;
  d["tx_last_opcode"] = nullptr;
  d["tx_last_len"] = 0;
  d["tx_fail"] = 0;
  d["tx_last_error"] = "";
  d["tx_hist"] = ordered_json::array();
  d["tick_attempted"] = 0;
  d["tick_sent_ok"] = 0;
  d["tick_send_fail"] = 0;
  d["tick_last_attempt_ts"] = 0.0;
  d["tick_last_ok_ts"] = 0.0;
  d["session_tick_ms"] = nullptr;
  d["session_interval_units"] = nullptr;
  d["tick_interval_s"] = 0.045;
  d["tx_last_system_status_ts"] = 0.0;
  d["tx_last_cache_status_ts"] = 0.0;
  d["tx_last_download_blob_ts"] = 0.0;
  d["tx_last_status_ack_ts"] = 0.0;
  d["tx_last_status_ack"] = ordered_json::object();
  d["tx_status_ack_hist"] = ordered_json::array();
  d["quat_sent"] = 0;
  d["quat_last_ts"] = 0.0;
  d["quat_div"] = nullptr;
  d["quat_cap_hz"] = nullptr;
  d["quat_freq_hz"] = nullptr;
  d["quat_sleep_s"] = nullptr;
  d["quat_task_starts"] = 0;
  return d;
}

// Appends first, then drops the oldest entries from the front. With max 3 and three entries, the
// list grows to 4 and 4 - 3 = 1 entry is removed; a max of 0 leaves it empty.
void push_limited(nlohmann::ordered_json& list, nlohmann::ordered_json value, std::size_t max) {
  list.push_back(std::move(value));
  if (list.size() > max) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - max));
}

}  // namespace ostrelws
