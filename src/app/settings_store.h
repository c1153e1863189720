#pragma once
// Device state that survives a restart: one JSON object in the working directory's
// cache folder, every key optional and independent, replaced by an atomic rename.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrelws {

class Scene;

inline constexpr std::string_view SIM_SETTINGS_PATH = "cache/simulator_settings.json";

// The stored object; an empty object when the file is missing, unreadable, not JSON or
// not an object.
nlohmann::json _load_sim_settings();

// Writes indented by 2 with keys sorted, through a temporary file renamed over the
// settings file. Throws std::runtime_error naming the file and the cause.
void _save_sim_settings(const nlohmann::json& data);

// Read-modify-write of one key, the path every writer takes. Throws like _save_sim_settings.
void _save_sim_setting(const std::string& key, const nlohmann::json& value);

// The same for writers whose change stays in effect when the file cannot be written:
// only its survival across a restart is lost.
void persist_sim_setting(const std::string& key, const nlohmann::json& value);

// Applies the stored device state under the scene lock. Each key stands alone: a value
// that cannot be converted is skipped and the others still apply.
void _apply_sim_settings_to_scene(const nlohmann::json& data, Scene& scene);

}  // namespace ostrelws
