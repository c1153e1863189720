#pragma once
// The scene snapshot: the one JSON document through which the dashboard sees the
// glasses. Built on demand, once per frame per page, from any thread.
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "viewer/snapshot_json.h"

namespace ostrelws {

// Immutable once built: the same document may be stored in AppState::last_snapshot and
// be on its way to several pages.
using Snapshot = std::shared_ptr<const nlohmann::ordered_json>;

inline constexpr double PANEL_REFRESH_S = 0.5;
inline constexpr int FLICKER_HOLD_MAX = 3;
inline constexpr int64_t LOCK_MISS_LOG_EVERY = 60;

// `host` and `port` are those the page used to reach the server; they form the absolute
// texture URLs. Waits at most 0.1 s for the scene lock; without it the last document,
// refreshed, or a minimal one is returned. A scene that empties is held back for up to
// three builds so that a redraw in progress does not flash an empty display.
Snapshot _scene_snapshot(AppState& app, std::string_view host, int port);

// The document of the scene as it is, for readers other than the pages: relative texture
// URLs, no panel lists, and no part in what the pages are sent (the stored document and
// the hold-back of an emptied scene). None when the scene lock was not free within 0.1 s.
std::optional<SnapshotJson> scene_document_now(AppState& app);

}  // namespace ostrelws
