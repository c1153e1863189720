#pragma once
// Device state that survives a restart: one JSON object in the data folder's cache folder,
// every key optional and independent, replaced by an atomic rename.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/serial_thread.h"

namespace ostrelws {

class DebugLog;
class Scene;

// The settings file inside the data folder.
inline constexpr std::string_view SIM_SETTINGS_PATH = "cache/simulator_settings.json";

// The stored object; an empty object when the file is missing, unreadable, not JSON or
// not an object.
nlohmann::json _load_sim_settings(const std::filesystem::path& file);

// The reported firmware version as stored: the text a writer saved, or a number from a
// hand-edited file (the glasses take both; the settings page shows only text).
using StoredFwVersion = std::variant<std::string, double>;

// What the settings file sets, key by key: a field is empty when the file leaves the
// device as it is (the key is missing or its value cannot be read).
struct SimSettings {
  std::optional<StoredFwVersion> fw_version{};
  std::optional<bool> fail_ota{};
  std::optional<bool> bg_video_enabled{};
  std::optional<int> brightness{};         // 0..255
  std::optional<double> ambient_lux{};     // 0..40000; 150 when the file has no such key
  std::optional<int> battery_level{};      // 0..100
  std::optional<bool> battery_charging{};  // the truth of any value but null
  std::optional<bool> clipping_enabled{};  // on when the key is missing or null
  std::optional<double> mic_gain{};        // 0..6
  bool operator==(const SimSettings&) const = default;
};

// The record of a stored object; keys it does not know are not read (and writes keep them
// in the file).
SimSettings read_sim_settings(const nlohmann::json& data);

// The record of the settings file.
SimSettings load_sim_settings(const std::filesystem::path& file);

// The writer of the settings file. Writes leave the caller's thread for the store's own,
// which runs them one at a time in the order they were asked for: a later write of a key
// wins, and writes of different keys all land. Reads through the store see every write
// asked for before them.
class SimSettingsStore {
 public:
  // The failure's text, or none when the change was written.
  using Written = std::function<void(std::optional<std::string> failure)>;
  using Loaded = std::function<void(SimSettings)>;

  // A change that holds but could not be written is said in `log`.
  SimSettingsStore(DebugLog& log, std::filesystem::path file) : log_(log), file_(std::move(file)) {}
  SimSettingsStore(const SimSettingsStore&) = delete;
  SimSettingsStore& operator=(const SimSettingsStore&) = delete;

  // Writes indented by 2 with keys sorted, through a temporary file renamed over the
  // settings file, on the calling thread. Throws std::runtime_error naming the file and
  // the cause.
  void _save_sim_settings(const nlohmann::json& data);

  // Read-modify-write of one key, the path every writer takes; on the calling thread.
  // Throws like _save_sim_settings.
  void _save_sim_setting(const std::string& key, const nlohmann::json& value);

  // Queues the write of each field that is set, one key at a time; `done` is called on the
  // store's thread with the first failure.
  void save_sim_settings(const SimSettings& changed, Written done);

  // The same for writers whose change stays in effect when the file cannot be written:
  // only its survival across a restart is lost, and each key that failed is logged.
  // `done`, when given, is told as for save_sim_settings.
  void persist_sim_settings(const SimSettings& changed, Written done = nullptr);

  // The record of the file once every write queued before is done, handed to `done` on
  // the store's thread.
  void load(Loaded done);

  // Waits until every write queued before the call is done. Blocking: never on the loop.
  void flush();

 private:
  // The first failure of writing each field that is set; `log_failures` logs each one.
  std::optional<std::string> write_fields(const SimSettings& changed, bool log_failures);

  DebugLog& log_;
  const std::filesystem::path file_;
  // Guards the file against direct callers of the underscore writers on other threads.
  std::mutex write_mutex_;
  SerialThread writer_;  // last: at the end it writes what is still queued while the rest exists
};

// Applies the fields that are set under the scene lock.
void apply_sim_settings(const SimSettings& settings, Scene& scene);

// apply_sim_settings of a stored object: each key stands alone, a value that cannot be
// converted is skipped and the others still apply.
void _apply_sim_settings_to_scene(const nlohmann::json& data, Scene& scene);

}  // namespace ostrelws
