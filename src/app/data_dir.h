#pragma once
// The folder a simulator keeps what its sessions write in: the cache of uploads with the
// settings file, and the session logs. The working folder unless --data-dir names another,
// so that simulators side by side share no file.
#include <filesystem>

#include "app/settings_store.h"
#include "recording/log_names.h"
#include "scene/cache_persistence.h"

namespace ostrelws {

struct DataDir {
  std::filesystem::path root;  // empty: the working folder

  std::filesystem::path cache() const { return root / CACHE_DIR; }
  std::filesystem::path logs() const { return root / LOG_DIR; }
  std::filesystem::path settings_file() const { return root / SIM_SETTINGS_PATH; }
};

}  // namespace ostrelws
