#pragma once
// The full snapshot document, built from a copy of the scene without its lock.
#include <string>

#include "app/app_state.h"
#include "viewer/snapshot_copy.h"
#include "viewer/snapshot_json.h"

namespace ostrelws {

struct DocumentInputs {
  std::string origin;      // "http://{host}:{port}" of the page's request
  std::string connect_ip;  // what the user types into the phone application
  double now = 0.0;        // wall clock
  // Source of the panel lists when the copy has none (they are rebuilt at most every 0.5 s).
  const SnapshotJson* previous = nullptr;
};

SnapshotJson build_document(const AppState& app, SceneCopy copy, const DocumentInputs& inputs);

}  // namespace ostrelws
