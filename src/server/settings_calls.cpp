/*
 * Wraps callback-style settings calls as awaitables: each passes a done callback to the call and
 * resumes when it is invoked.
 */
#include "server/settings_calls.h"

#include <optional>
#include <utility>

#include "base/on_callback.h"

namespace ostrelws {

namespace asio = boost::asio;

// changed is taken by value, so it lives in the coroutine frame and the lambda's reference to it
// stays valid while suspended.
asio::awaitable<void> persisted(SimSettingsStore& store, SimSettings changed) {
  co_await on_callback<std::optional<std::string>>(
      [&store, &changed](auto done) { store.persist_sim_settings(changed, std::move(done)); });
}

asio::awaitable<SimSettings> stored_settings(SimSettingsStore& store) {
  co_return co_await on_callback<SimSettings>([&store](auto done) { store.load(std::move(done)); });
}

asio::awaitable<FwVersionSet> fw_version_set(SimSettingsStore& store, Scene& scene, std::string text) {
  co_return co_await on_callback<FwVersionSet>(
      [&store, &scene, &text](auto done) { set_reported_fw_version(store, scene, text, std::move(done)); });
}

}  // namespace ostrelws
