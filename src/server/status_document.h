#pragma once
// The /status document: one typed record read from the application, written by its list
// of fields. Stamps are wall-clock seconds; the document shows them as ages (null for
// "never"), counted to the moment the record was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene/parser_diagnostics.h"
#include "server/link_diagnostics.h"
#include "server/loop_lag.h"
#include "server/server_context.h"

namespace ostrelws {

// What the event loop owns, copied on the loop; the rest is read on a worker.
struct LoopFacts {
  std::size_t phone_count = 0;
  std::vector<std::string> phone_peers;
  LoopLagFigures loop_lag;
};

// The snapshot builder's counters ("view_diag").
struct SnapshotCounters {
  int64_t snapshot_lock_misses = 0;
  int64_t snapshot_diag_count = 0;
  std::size_t last_snapshot_order_len = 0;
  std::size_t last_snapshot_objects_len = 0;
  std::string renderer = "web-only";
};

struct StatusReport {
  double now = 0.0;
  int64_t ticks_sent = 0;
  double last_tick_ts = 0.0;
  int64_t rx_bytes = 0;
  double last_rx_ts = 0.0;
  std::size_t scene_objects = 0;
  std::size_t scene_draw_order = 0;
  bool connected = false;
  std::size_t client_count = 0;
  std::string connect_ip;
  int view_client_count = 0;
  int brightness = 0;
  bool display_on = false;
  double last_cmd_time = 0.0;
  LinkDiagnostics ws_diag;
  nlohmann::ordered_json link;
  ParserDiagnostics parser_dbg;
  int64_t playback_index = -1;
  bool playback_paused = true;
  SnapshotCounters view_diag;
  LoopLagFigures loop_lag;  // over the last 10 s
};

// Takes the scene lock and the snapshot bookkeeping's mutex in turn. The address lookup may
// run host commands, so this runs on a worker.
StatusReport read_status_report(ServerContext& ctx, const LoopFacts& facts);

nlohmann::ordered_json to_json(const StatusReport& report);

}  // namespace ostrelws
