#pragma once
// Diagnostics of the active phone session, shown by the status endpoint.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/app_state.h"

namespace ostrelws {

nlohmann::ordered_json fresh_ws_diag(int64_t session_id);

// Appends to a JSON list, keeping the newest `max` entries.
void push_limited(nlohmann::ordered_json& list, nlohmann::ordered_json value, std::size_t max);

// Runs change(ws_diag) when `session_id` is still the active session; only it writes them.
template <class F>
void update_active_diag(AppState& app, int64_t session_id, F change) {
  if (app.active_phone_session_id != session_id) return;
  std::lock_guard lock(app.ws_diag_mutex);
  change(app.ws_diag);
}

}  // namespace ostrelws
