#pragma once
// Documents made without a copy of the scene: when the scene lock could not be had in
// time, and while a replay seek runs.
#include "app/app_state.h"
#include "viewer/snapshot_json.h"

namespace ostrelws {

// The stored document with its status, firmware and playback keys brought up to date.
// Its object type counts stay as stored: they are read only under the scene lock.
SnapshotJson refreshed_snapshot(const SnapshotJson& stored, const AppState& app);

// The smallest document the page can draw when no earlier one exists.
SnapshotJson lock_miss_snapshot(const AppState& app, double now);

// Sent by the view channel while a replay seek runs; the page shows a seeking state.
SnapshotJson _seeking_snapshot(AppState& app);

}  // namespace ostrelws
