#pragma once
// The one application state of the process: the simulated glasses' scene and what the
// phone link, the viewer, the control endpoints and the replay share.
//
// Plain fields belong to the event loop. Fields that worker threads (snapshot builds,
// status handlers, device threads) read without the scene lock are atomics; the two JSON
// documents that workers copy have a small mutex of their own.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/echo_mode.h"
#include "recording/render_queue.h"
#include "recording/replay_manager.h"
#include "protocol/bytes.h"
#include "scene/scene.h"

namespace ostrelws {

class PhoneSession;
class StreamParser;
namespace http {
class WebSocket;
}

inline constexpr std::string_view SIMULATOR_VERSION = "0.2.0";
inline constexpr double TICK_INTERVAL_S = 0.045;
inline constexpr double QUAT_MAX_HZ = 20.0;

struct AppState {
  AppState();
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  Scene scene;
  std::atomic<bool> viewer_mode{false};
  std::atomic<bool> camera_bg_active{false};
  std::optional<Bytes> camera_bg_frame;  // last forwarded JPEG
  std::atomic<int64_t> camera_bg_seq{0};
  std::set<std::shared_ptr<http::WebSocket>> ws_view_clients;  // open /view pages
  int viewer_client_count = 0;
  std::optional<std::string> web_url;
  bool release_ui = false;
  double ota_reboot_until = 0.0;  // Unix seconds
  std::atomic<double> last_rx_ts{0.0};
  std::atomic<int64_t> rx_bytes{0};
  std::atomic<int64_t> ticks_sent{0};
  std::atomic<double> last_tick_ts{0.0};

  // Guards last_snapshot and the snapshot bookkeeping further down; taken after the
  // scene lock when both are needed.
  std::mutex snapshot_mutex;
  std::shared_ptr<const nlohmann::ordered_json> last_snapshot;  // null: rebuild

  std::set<std::shared_ptr<PhoneSession>> ws_phone_clients;
  // Peer addresses of ws_phone_clients, kept in step with it for worker threads (the
  // snapshot's phone connect address) that may not walk the set.
  std::mutex phone_peers_mutex;
  std::vector<std::string> phone_peers;
  int64_t phone_session_seq = 0;
  int64_t active_phone_session_id = 0;

  // Written by the active phone session, copied by the status endpoint.
  std::mutex ws_diag_mutex;
  nlohmann::ordered_json ws_diag = nlohmann::ordered_json::object();

  std::vector<nlohmann::json> loaded_commands;
  std::atomic<int64_t> playback_index{-1};
  std::atomic<bool> playback_paused{true};
  double playback_speed = 1.0;
  std::unique_ptr<StreamParser> playback_parser;
  RenderQueue render_queue;
  ReplayManager replay_manager{render_queue};  // declared after the queue it writes to
  std::atomic<int64_t> view_frames_dropped{0};  // /view frames not sent within their limit
  double playback_next_delay = 0.0;
  double playback_next_ts = 0.0;

  double last_snapshot_ts = 0.0;  // monotonic seconds
  int64_t _snapshot_lock_misses = 0;
  int64_t _snapshot_diag_count = 0;
  int64_t _empty_snapshot_count = 0;

  std::atomic<int64_t> text_inflight{0};  // text renders queued or running

  std::atomic<EchoMode> echo_mode{EchoMode::off};
  std::atomic<double> aec_delay_ms{80.0};
  std::atomic<double> aec_strength{2.0};
};

}  // namespace ostrelws
