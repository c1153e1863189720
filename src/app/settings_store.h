#pragma once
// Device state that survives a restart: one JSON object in the working directory's
// cache folder, every key optional and independent, replaced by an atomic rename.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace ostrelws {

class DebugLog;
class Scene;

inline constexpr std::string_view SIM_SETTINGS_PATH = "cache/simulator_settings.json";

// The stored object; an empty object when the file is missing, unreadable, not JSON or
// not an object.
nlohmann::json _load_sim_settings();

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
SimSettings load_sim_settings();

// The writer of the settings file. Writers normally run one at a time on the event loop;
// the mutex keeps a stray writer on another thread from losing a key between read and
// rename.
class SimSettingsStore {
 public:
  // A change that holds but could not be written is said in `log`.
  explicit SimSettingsStore(DebugLog& log) : log_(log) {}
  SimSettingsStore(const SimSettingsStore&) = delete;
  SimSettingsStore& operator=(const SimSettingsStore&) = delete;

  // Writes indented by 2 with keys sorted, through a temporary file renamed over the
  // settings file. Throws std::runtime_error naming the file and the cause.
  void _save_sim_settings(const nlohmann::json& data);

  // Read-modify-write of one key, the path every writer takes. Throws like _save_sim_settings.
  void _save_sim_setting(const std::string& key, const nlohmann::json& value);

  // Writes each field that is set with _save_sim_setting, one key at a time. Throws like it.
  void save_sim_settings(const SimSettings& changed);

  // The same for writers whose change stays in effect when the file cannot be written:
  // only its survival across a restart is lost.
  void persist_sim_settings(const SimSettings& changed);

 private:
  DebugLog& log_;
  std::mutex write_mutex_;
};

// Applies the fields that are set under the scene lock.
void apply_sim_settings(const SimSettings& settings, Scene& scene);

// apply_sim_settings of a stored object: each key stands alone, a value that cannot be
// converted is skipped and the others still apply.
void _apply_sim_settings_to_scene(const nlohmann::json& data, Scene& scene);

}  // namespace ostrelws
