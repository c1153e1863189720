// The link's diagnostics as the status endpoint shows them: the document's keys and order
// are what the dashboard and scripts read, and the counters follow the traffic.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "protocol/vocabulary.h"
#include "server/link_diagnostics.h"

namespace ostrelws {
namespace {

using nlohmann::ordered_json;

TEST(LinkDiagnostics, FreshDocumentKeysAndOrder) {
  // A fresh record shows null for what has no value yet and zero for counters. The session number
  // 7 fills both id fields, and the last received opcode and length are absent.
  const ordered_json expected = ordered_json::parse(R"({
    "active_session_id": 7, "this_session_id": 7, "rx_packets": 0, "rx_bytes": 0, "rx_last_ts": 0.0,
    "rx_hist": [], "parse_enqueued": 0, "parse_dequeued": 0, "parse_qsize": 0, "parse_qmax": 0,
    "parse_last_put_ts": 0.0, "parse_last_get_ts": 0.0, "parse_last_feed_ms": 0.0, "parse_max_feed_ms": 0.0,
    "parse_slow_feeds": 0, "stall_last_log_ts": 0.0, "tx_packets": 0, "tx_bytes": 0, "tx_last_ts": 0.0,
    "tx_last_opcode": null, "tx_last_len": 0, "tx_fail": 0, "tx_last_error": "", "tx_hist": [],
    "tick_attempted": 0, "tick_sent_ok": 0, "tick_send_fail": 0, "tick_last_attempt_ts": 0.0,
    "tick_last_ok_ts": 0.0, "session_tick_ms": null, "session_interval_units": null, "tick_interval_s": 0.045,
    "tx_last_system_status_ts": 0.0, "tx_last_cache_status_ts": 0.0, "tx_last_download_blob_ts": 0.0,
    "tx_last_status_ack_ts": 0.0, "tx_last_status_ack": {}, "tx_status_ack_hist": [], "quat_sent": 0,
    "quat_last_ts": 0.0, "quat_div": null, "quat_cap_hz": null, "quat_freq_hz": null, "quat_sleep_s": null,
    "quat_task_starts": 0
  })");
  // Comparing text is stricter than comparing values: it also catches a changed key order, or 0
  // where 0.0 is expected, which compare equal as JSON numbers.
  EXPECT_EQ(to_json(fresh_link_diagnostics(7)).dump(), expected.dump());
}

TEST(LinkDiagnostics, TrafficCountsAndBoundedHistories) {
  LinkDiagnostics d = fresh_link_diagnostics(3);
  // The opcode is the loop index, so the history's content shows which entries were dropped. Times
  // run from 100.0 to 139.0.
  for (int i = 0; i < 40; ++i) note_received(d, i, 10, 100.0 + i);
  // The second argument is the queue's size at that moment. The sizes go 5, 2, 1, so parse_qsize
  // ends at 1 while parse_qmax keeps the peak of 5.
  note_enqueued(d, 5, 150.0);
  note_enqueued(d, 2, 151.0);
  note_dequeued(d, 1, 152.0);
  // The last argument is the slow limit in milliseconds: 60 is over 50 and counts as slow, 10 does
  // not. The second feed replaces the last duration but leaves the maximum at 60.
  note_feed(d, 60.0, 50.0);
  note_feed(d, 10.0, 50.0);
  const Bytes tick{IN_OPCODE_TICK, 4};
  const Bytes quat{IN_OPCODE_SENSOR_EVENT, DEV_TYPE_QUAT, 0, 0};
  // Byte 1 is the acknowledged opcode, byte 2 the error, and bytes 3 to 6 a little-endian number:
  // 78 56 34 12 reads as 0x12345678.
  const Bytes ack{IN_OPCODE_STATUS_ACK, OUT_OPCODE_ZLIB, 0, 0x78, 0x56, 0x34, 0x12};
  // Ends before the error and the number, which are then reported as -1 instead of being read past
  // the end.
  const Bytes short_ack{IN_OPCODE_STATUS_ACK, OUT_OPCODE_HANDSHAKE};
  for (int i = 0; i < 31; ++i) note_sent(d, tick, 200.0);
  note_sent(d, quat, 201.0);
  note_sent(d, ack, 202.0);
  note_sent(d, short_ack, 203.0);
  // Both failures raise tx_fail, but only the tick raises tick_send_fail. Neither adds to the
  // packet or byte totals.
  note_send_failed(d, tick);
  note_send_failed(d, quat);

  const ordered_json j = to_json(d);
  EXPECT_EQ(j["rx_packets"], 40);
  EXPECT_EQ(j["rx_bytes"], 400);
  EXPECT_EQ(j["rx_last_ts"], 139.0);
  EXPECT_EQ(j["rx_hist"].size(), RX_HIST_MAX);
  // With opcodes 0 to 39 received, a front of 8 means the 32 newest are kept, oldest first.
  EXPECT_EQ(j["rx_hist"].front(), 8);
  EXPECT_EQ(j["parse_enqueued"], 2);
  EXPECT_EQ(j["parse_dequeued"], 1);
  EXPECT_EQ(j["parse_qsize"], 1);
  EXPECT_EQ(j["parse_qmax"], 5);
  EXPECT_EQ(j["parse_last_feed_ms"], 10.0);
  EXPECT_EQ(j["parse_max_feed_ms"], 60.0);
  EXPECT_EQ(j["parse_slow_feeds"], 1);
  // 31 ticks, one orientation event and two acknowledgements.
  EXPECT_EQ(j["tx_packets"], 34);
  EXPECT_EQ(j["tx_bytes"], 31 * 2 + 4 + 7 + 2);
  EXPECT_EQ(j["tx_last_opcode"], IN_OPCODE_STATUS_ACK);
  EXPECT_EQ(j["tx_last_len"], 2);
  EXPECT_EQ(j["tx_hist"].size(), TX_HIST_MAX);
  EXPECT_EQ(j["tick_sent_ok"], 31);
  // Stays at the ticks' own time although other messages went out later, up to 203.0.
  EXPECT_EQ(j["tick_last_ok_ts"], 200.0);
  EXPECT_EQ(j["quat_sent"], 1);
  EXPECT_EQ(j["tx_last_status_ack"], (ordered_json{{"acked", OUT_OPCODE_HANDSHAKE}, {"err", -1}, {"misc", -1}}));
  // The full acknowledgement was sent before the short one, so it is at the front, while
  // tx_last_status_ack shows the short one.
  EXPECT_EQ(j["tx_status_ack_hist"].front(), (ordered_json{{"acked", OUT_OPCODE_ZLIB}, {"err", 0}, {"misc", 0x12345678}}));
  EXPECT_EQ(j["tx_fail"], 2);
  EXPECT_EQ(j["tick_send_fail"], 1);
  // ordered_json iterates in insertion order, so the element before end() is the key added last.
  EXPECT_EQ(j["tx_last_error"], "disconnect/connection/runtime");
  // The last message's opcode and length join the document once there was one.
  EXPECT_EQ(std::prev(j.end()).key(), "rx_last_len");
  EXPECT_EQ(j["rx_last_opcode"], 39);
  EXPECT_EQ(j["rx_last_len"], 10);
}

// Every optional field set: each shows its value with its own JSON type, and the last
// message's opcode and length join at the end.
TEST(LinkDiagnostics, SetOptionalFieldsShowTheirValues) {
  LinkDiagnostics d = fresh_link_diagnostics(2);
  // 0x41 appears in the document as decimal 65, both in rx_hist and as rx_last_opcode.
  note_received(d, 0x41, 12, 5.0);
  // Acknowledges opcode 3 with error 4; the bytes 1, 0, 0, 0 read little-endian as 1. The same
  // entry has to appear as the last acknowledgement and in the history.
  note_sent(d, Bytes{IN_OPCODE_STATUS_ACK, 3, 4, 1, 0, 0, 0}, 6.0);
  // Whole numbers here must print without a fraction (45), while the rates below must keep theirs
  // (20.0).
  d.session_tick_ms = 45;
  d.session_interval_units = 36;
  d.quat_div = 3;
  d.quat_cap_hz = 20.0;
  d.quat_freq_hz = 22.0;
  d.quat_sleep_s = 0.05;
  // The opcode constant is spliced in as decimal text, so the expectation follows the vocabulary
  // header.
  const ordered_json expected = ordered_json::parse(R"({
    "active_session_id": 2, "this_session_id": 2, "rx_packets": 1, "rx_bytes": 12, "rx_last_ts": 5.0,
    "rx_hist": [65], "parse_enqueued": 0, "parse_dequeued": 0, "parse_qsize": 0, "parse_qmax": 0,
    "parse_last_put_ts": 0.0, "parse_last_get_ts": 0.0, "parse_last_feed_ms": 0.0, "parse_max_feed_ms": 0.0,
    "parse_slow_feeds": 0, "stall_last_log_ts": 0.0, "tx_packets": 1, "tx_bytes": 7, "tx_last_ts": 6.0,
    "tx_last_opcode": )" + std::to_string(IN_OPCODE_STATUS_ACK) + R"(, "tx_last_len": 7, "tx_fail": 0,
    "tx_last_error": "", "tx_hist": [)" + std::to_string(IN_OPCODE_STATUS_ACK) + R"(],
    "tick_attempted": 0, "tick_sent_ok": 0, "tick_send_fail": 0, "tick_last_attempt_ts": 0.0,
    "tick_last_ok_ts": 0.0, "session_tick_ms": 45, "session_interval_units": 36, "tick_interval_s": 0.045,
    "tx_last_system_status_ts": 0.0, "tx_last_cache_status_ts": 0.0, "tx_last_download_blob_ts": 0.0,
    "tx_last_status_ack_ts": 6.0, "tx_last_status_ack": {"acked": 3, "err": 4, "misc": 1},
    "tx_status_ack_hist": [{"acked": 3, "err": 4, "misc": 1}], "quat_sent": 0, "quat_last_ts": 0.0,
    "quat_div": 3, "quat_cap_hz": 20.0, "quat_freq_hz": 22.0, "quat_sleep_s": 0.05, "quat_task_starts": 0,
    "rx_last_opcode": 65, "rx_last_len": 12
  })");
  EXPECT_EQ(to_json(d).dump(), expected.dump());
}

}  // namespace
}  // namespace ostrelws
