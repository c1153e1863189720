#pragma once
// The settings store's queued work awaited on the event loop, which serves others while
// the store's thread writes: an HTTP answer still comes after its change is in the file.
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/firmware_version.h"
#include "app/settings_store.h"

namespace ostrelws {

class Scene;

// persist_sim_settings, once written (or logged as not written).
boost::asio::awaitable<void> persisted(SimSettingsStore& store, SimSettings changed);

// The file's record after every write queued before.
boost::asio::awaitable<SimSettings> stored_settings(SimSettingsStore& store);

// set_reported_fw_version and its outcome.
boost::asio::awaitable<FwVersionSet> fw_version_set(SimSettingsStore& store, Scene& scene, std::string text);

}  // namespace ostrelws
