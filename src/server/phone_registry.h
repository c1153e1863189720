#pragma once
// The server's phone connections: who is connected, which session is the active one,
// its diagnostics and the link's process-wide counters. Only the server uses them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "server/link_diagnostics.h"

namespace ostrelws {

class PhoneSession;

struct PhoneRegistry {
  std::set<std::shared_ptr<PhoneSession>> ws_phone_clients;
  int64_t phone_session_seq = 0;
  int64_t active_phone_session_id = 0;
  double ota_reboot_until = 0.0;  // Unix seconds; phones are refused before it

  // Written on the event loop, read by the status endpoint on worker threads.
  std::atomic<double> last_rx_ts{0.0};
  std::atomic<int64_t> rx_bytes{0};
  std::atomic<int64_t> ticks_sent{0};
  std::atomic<double> last_tick_ts{0.0};

  std::mutex ws_diag_mutex;
  LinkDiagnostics ws_diag;

  // Runs change(ws_diag) when `session_id` is still the active session; only it writes them.
  template <class F>
  void update_active_diag(int64_t session_id, F change) {
    if (active_phone_session_id != session_id) return;
    std::lock_guard lock(ws_diag_mutex);
    change(ws_diag);
  }

  LinkDiagnostics diag_copy() {
    std::lock_guard lock(ws_diag_mutex);
    return ws_diag;
  }
};

}  // namespace ostrelws
