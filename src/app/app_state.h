#pragma once
// The one application state of the process: the simulated glasses' scene and, grouped by
// owner, what the phone link, the viewer, the replay and the device emulation share.
// What only the server itself uses (the phone connections, their diagnostics) lives in
// the server.
//
// Plain fields belong to the event loop. Fields that worker threads (snapshot builds,
// status handlers, device threads) read without the scene lock are atomics or have a
// small mutex of their own.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data_dir.h"
#include "app/link_activity.h"
#include "app/local_addresses.h"
#include "app/settings_store.h"
#include "app/video_url_log.h"
#include "base/bytes.h"
#include "base/debug_log.h"
#include "codecs/video_decoders.h"
#include "device_context/device_context.h"
#include "recording/command_logger.h"
#include "recording/render_queue.h"
#include "recording/replay_fast_mode.h"
#include "recording/replay_manager.h"
#include "scene/scene.h"

namespace ostrelws {

class StreamParser;
namespace http {
class WebSocket;
}

inline constexpr std::string_view SIMULATOR_VERSION = "0.2.0";
inline constexpr double TICK_INTERVAL_S = 0.045;

// Peer addresses of the connected phones, kept in step with the server's connection set
// for readers off the event loop (the snapshot's phone connect address).
class PhonePeers {
 public:
  void publish(std::vector<std::string> addresses);
  std::vector<std::string> addresses() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> addresses_;
};

// The dashboard pages and the viewer mode of a paired phone.
struct ViewerState {
  std::atomic<bool> viewer_mode{false};
  int viewer_client_count = 0;
  // Camera pictures a viewer phone forwards from real glasses.
  std::atomic<bool> camera_bg_active{false};
  std::mutex camera_bg_mutex;            // guards camera_bg_frame
  std::optional<Bytes> camera_bg_frame;  // last forwarded JPEG
  std::atomic<int64_t> camera_bg_seq{0};
  std::set<std::shared_ptr<http::WebSocket>> ws_view_clients;  // open /view pages
  bool release_ui = false;
  LocalDeviceStops local_stops;
};

// The snapshot builder's stored document and counters; `mutex` is taken after the scene
// lock when both are needed.
struct SnapshotBookkeeping {
  explicit SnapshotBookkeeping(DebugLog& log) : video_urls(log) {}

  std::mutex mutex;
  std::shared_ptr<const nlohmann::ordered_json> last_snapshot;  // null: rebuild
  double last_snapshot_ts = 0.0;  // monotonic seconds
  int64_t _snapshot_lock_misses = 0;
  int64_t _snapshot_diag_count = 0;
  int64_t _empty_snapshot_count = 0;
  // The firmware major of the last document built from the scene, for those made without it.
  std::atomic<int> last_fw_major{DEFAULT_REPORT_FW_VERSION[0]};
  VideoUrlLog video_urls;  // the video URLs the documents hand out

  // The scene changed: the next build starts afresh.
  void invalidate();
};

// The loaded log, its position and the parser that applies it to the scene.
struct ReplayState {
  explicit ReplayState(DebugLog& log);
  ~ReplayState();

  std::vector<nlohmann::json> loaded_commands;
  std::atomic<int64_t> playback_index{-1};
  std::atomic<bool> playback_paused{true};
  std::unique_ptr<StreamParser> playback_parser;
  RenderQueue render_queue;
  ReplayManager replay_manager{render_queue};  // declared after the queue it writes to
  ReplayFastMode fast_mode;
};

struct AppState {
  // `log_output` receives the debug log's lines (null: only its subscribers); `data` is
  // where the session's files go.
  explicit AppState(std::FILE* log_output = stdout, DataDir data = {}) : log(log_output), data_dir(std::move(data)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // First, so it outlives everything that logs; handed to each of them.
  DebugLog log;
  const DataDir data_dir;
  Scene scene{log, data_dir.cache()};
  // The video slots' decoders, fed by the parsers and read by the texture and the scene
  // document; after the scene, so the replay's parser (below) goes before them.
  VideoDecoders video_decoders{log};
  CommandLogger command_logger{log, data_dir.logs()};
  SimSettingsStore settings_store{log, data_dir.settings_file()};
  LocalAddressCache local_addresses{host_address_probes()};
  PhonePeers phone_peers;
  ViewerState viewer;
  SnapshotBookkeeping snapshot{log};
  ReplayState replay{log};
  DeviceSettings devices;
  DeviceActivity activity;
  LinkActivity link;
  // Moves when a phone or a page arrives: what wakes the tasks that serve them.
  ChangeCount arrivals;

  // What the emulated devices of a phone connection are handed.
  DeviceContext device_context() {
    return {log, scene, system_clock(), viewer.viewer_mode, devices, activity, viewer.local_stops};
  }
};

}  // namespace ostrelws
