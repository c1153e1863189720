/*
 * Builds the /status document in two steps: it copies the application's figures into a plain
 * record, then writes that record as ordered JSON. The visit functions pair each key with a member
 * pointer, and a FieldWriter hands each value to the field_json overload for its type, which for a
 * nested record walks another such list. The record's own time is passed down through every level,
 * so all ages in one document count to the same moment. The second step reads only the copy and
 * therefore takes no lock.
 */
#include "server/status_document.h"

#include <cmath>
#include <deque>
#include <mutex>
#include <utility>

#include "app/local_addresses.h"
#include "base/util.h"
#include "scene/scene.h"
#include "server/link_routes.h"

namespace ostrelws {

namespace {

using nlohmann::ordered_json;

// A field that holds a wall-clock stamp and shows as the seconds since, to the millisecond.
struct Age {};

// A stamp of 0 or less means "never" and gives null. Otherwise the difference is rounded in
// thousandths: from 100.0 to 101.23456 is 1234.56 ms, rounded to 1235, shown as 1.235.
ordered_json age_since(double then, double now) {
  if (then <= 0) return nullptr;
  return std::round((now - then) * 1000.0) / 1000.0;
}

// Every key of each document in its order, with its field.
template <class Visit>
void visit_status(Visit&& visit) {
  using S = StatusReport;
  // The order of these calls is the order of the keys in the document. A new member of the record
  // stays invisible until it has a line here; the Age{} argument picks the writer's overload that
  // turns a stamp into an age.
  visit("ticks_sent", &S::ticks_sent);
  visit("seconds_since_last_tick_sent", &S::last_tick_ts, Age{});
  visit("rx_bytes", &S::rx_bytes);
  visit("seconds_since_last_rx", &S::last_rx_ts, Age{});
  visit("scene_objects", &S::scene_objects);
  visit("scene_draw_order", &S::scene_draw_order);
  visit("connected", &S::connected);
  visit("clientCount", &S::client_count);
  visit("connectIp", &S::connect_ip);
  visit("viewClientCount", &S::view_client_count);
  visit("brightness", &S::brightness);
  visit("displayOn", &S::display_on);
  visit("scene_last_cmd_age_s", &S::last_cmd_time, Age{});
  visit("ws_diag", &S::ws_diag);
  visit("link", &S::link);
  visit("parser_dbg", &S::parser_dbg);
  visit("playbackIndex", &S::playback_index);
  visit("playbackPaused", &S::playback_paused);
  visit("view_diag", &S::view_diag);
  visit("loop_lag", &S::loop_lag);
}

// "parser_dbg" ends with its "sysinfo" object, read from the same record.
template <class Visit>
void visit_parser_dbg(Visit&& visit) {
  using D = ParserDiagnostics;
  visit("pending_buf_len", &D::pending_buf_len);
  visit("ops_processed", &D::ops_processed);
  visit("last_op", &D::last_op);
  visit("last_op_age_s", &D::last_op_ts, Age{});
  visit("op_hist", &D::op_hist);
}

// Reads members of the same record as visit_parser_dbg; the keys drop the sysinfo_ prefix because
// they sit inside an object of that name.
template <class Visit>
void visit_sysinfo(Visit&& visit) {
  using D = ParserDiagnostics;
  visit("req_type", &D::sysinfo_req_type);
  visit("misc", &D::sysinfo_misc);
  visit("action", &D::sysinfo_action);
  visit("reply", &D::sysinfo_reply);
  visit("count", &D::sysinfo_count);
  visit("age_s", &D::sysinfo_ts, Age{});
  visit("hist", &D::sysinfo_hist);
}

template <class Visit>
void visit_view_diag(Visit&& visit) {
  using V = SnapshotCounters;
  visit("snapshot_lock_misses", &V::snapshot_lock_misses);
  visit("snapshot_diag_count", &V::snapshot_diag_count);
  visit("last_snapshot_order_len", &V::last_snapshot_order_len);
  visit("last_snapshot_objects_len", &V::last_snapshot_objects_len);
  visit("renderer", &V::renderer);
}

template <class Visit>
void visit_loop_lag(Visit&& visit) {
  using L = LoopLagFigures;
  visit("median_ms", &L::median_ms);
  visit("p99_ms", &L::p99_ms);
  visit("samples", &L::samples);
}

// Takes whatever has no overload of its own, such as numbers, strings and ready JSON. For the
// types listed below the non-template overload wins, because it is preferred over a template that
// matches equally well.
template <class T>
ordered_json field_json(const T& value, double) {
  return ordered_json(value);
}
// Declared before FieldWriter because its templates find these by ordinary lookup, which sees only
// earlier declarations. Without this line the deque would fall to the generic template and lose
// its "req" and "misc" names.
ordered_json field_json(const std::deque<std::pair<int, int>>& requests, double now);
ordered_json field_json(const LinkDiagnostics& diag, double now);
ordered_json field_json(const ParserDiagnostics& parser, double now);
ordered_json field_json(const SnapshotCounters& counters, double now);
ordered_json field_json(const LoopLagFigures& lag, double now);

// Writes each visited field of `record` into `doc`.
template <class Record>
struct FieldWriter {
  // Both references must stay valid while the writer is in use; fields_json creates it for the
  // length of one visit.
  const Record& record;
  double now;
  ordered_json& doc;

  template <class Member>
  void operator()(const char* key, Member member) const {
    doc[key] = field_json(record.*member, now);
  }
  template <class Member>
  void operator()(const char* key, Member member, Age) const {
    doc[key] = age_since(record.*member, now);
  }
};

// The visitor is a generic lambda because a function template such as visit_status cannot itself
// be passed as an argument. Starting from object() makes an empty list come out as {} instead of
// null.
template <class Record, class Visitor>
ordered_json fields_json(const Record& record, double now, Visitor visit_fields) {
  ordered_json doc = ordered_json::object();
  visit_fields(FieldWriter<Record>{record, now, doc});
  return doc;
}

// Each pair becomes an object, so (1, 2) is written as {"req": 1, "misc": 2}; an empty queue gives
// [].
ordered_json field_json(const std::deque<std::pair<int, int>>& requests, double) {
  ordered_json list = ordered_json::array();
  for (const auto& [req, misc] : requests) list.push_back({{"req", req}, {"misc", misc}});
  return list;
}

ordered_json field_json(const LinkDiagnostics& diag, double) { return to_json(diag); }

ordered_json field_json(const ParserDiagnostics& parser, double now) {
  ordered_json doc = fields_json(parser, now, [](auto&& visit) { visit_parser_dbg(visit); });
  doc["sysinfo"] = fields_json(parser, now, [](auto&& visit) { visit_sysinfo(visit); });
  return doc;
}

ordered_json field_json(const SnapshotCounters& counters, double now) {
  return fields_json(counters, now, [](auto&& visit) { visit_view_diag(visit); });
}

ordered_json field_json(const LoopLagFigures& lag, double now) {
  return fields_json(lag, now, [](auto&& visit) { visit_loop_lag(visit); });
}

}  // namespace

StatusReport read_status_report(ServerContext& ctx, const LoopFacts& facts) {
  AppState& app = ctx.app;
  PhoneRegistry& phones = ctx.phones;
  StatusReport r;
  // One clock reading for the whole record. to_json measures against it, so a slow address lookup
  // further down does not lengthen the ages.
  r.now = wall_time_s();
  r.ticks_sent = phones.ticks_sent;
  r.last_tick_ts = phones.last_tick_ts;
  r.rx_bytes = phones.rx_bytes;
  r.last_rx_ts = phones.last_rx_ts;
  r.connected = facts.phone_count > 0;
  r.client_count = facts.phone_count;
  {
    // Copied in one hold, so that the object count, the draw order and the parser's figures
    // describe the same state of the scene.
    std::lock_guard lock(app.scene.lock.for_reading);
    r.scene_objects = app.scene.tree.objects.size();
    r.scene_draw_order = app.scene.tree.order.size();
    r.brightness = app.scene.device.brightness;
    r.display_on = app.scene.device.display_on;
    r.last_cmd_time = app.scene.last_cmd_time;
    r.parser_dbg = app.scene._dbg;
  }
  // Called after the scene lock is released, so a slow lookup does not hold up those who need the
  // scene.
  r.connect_ip = _phone_connect_ip(app.local_addresses, facts.phone_peers);
  r.ws_diag = phones.diag_copy();
  r.link = link_document(ctx);
  r.playback_index = app.replay.playback_index;
  r.playback_paused = app.replay.playback_paused;
  {
    std::lock_guard lock(app.snapshot.mutex);
    const auto& snap = app.snapshot.last_snapshot;
    // Gives 0 while there is no snapshot or when it lacks the key; contains() comes first because
    // at() throws on a missing key.
    auto size_of = [&snap](const char* key) -> std::size_t {
      if (!snap || !snap->contains(key)) return 0;
      return snap->at(key).size();
    };
    r.view_diag.snapshot_lock_misses = app.snapshot._snapshot_lock_misses;
    r.view_diag.snapshot_diag_count = app.snapshot._snapshot_diag_count;
    r.view_diag.last_snapshot_order_len = size_of("order");
    r.view_diag.last_snapshot_objects_len = size_of("objects");
  }
  r.loop_lag = facts.loop_lag;
  return r;
}

ordered_json to_json(const StatusReport& report) {
  return fields_json(report, report.now, [](auto&& visit) { visit_status(visit); });
}

}  // namespace ostrelws
