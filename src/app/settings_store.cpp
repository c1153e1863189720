#include "app/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "app/firmware_version.h"
#include "app/json_values.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Writers normally run one at a time on the event loop; the mutex keeps a stray writer on
// another thread from losing a key between read and rename.
std::mutex& settings_write_mutex() {
  static std::mutex mutex;
  return mutex;
}

void write_settings_file(const json& data) {
  const fs::path target{SIM_SETTINGS_PATH};
  fs::path tmp = target;
  tmp += ".tmp";
  try {
    fs::create_directories(target.parent_path());
    const std::string text = data.dump(2, ' ', true);
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(fmt::format("cannot open {}: {}", tmp.string(), std::strerror(errno)));
    out << text;
    out.close();
    if (!out) throw std::runtime_error(fmt::format("cannot write {}", tmp.string()));
    fs::rename(tmp, target);
  } catch (const std::exception& e) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    throw std::runtime_error(fmt::format("saving {} failed: {}", SIM_SETTINGS_PATH, e.what()));
  }
}

// Clamping in double first keeps huge stored values from overflowing the cast.
int clamped_int(double value, int lo, int hi) {
  return static_cast<int>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

// A hand-edited file may hold the major as a number (47) rather than text ("47").
std::optional<NormalizedVersion> stored_version(const json& value) {
  if (!value.is_string() && !value.is_number()) return std::nullopt;
  try {
    return _normalize_fw_version_str(value.is_string() ? value.get<std::string>() : value.dump());
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

const json* find_key(const json& data, const char* key) {
  const auto it = data.find(key);
  return it == data.end() ? nullptr : &*it;
}

}  // namespace

json _load_sim_settings() {
  std::string text;
  try {
    std::ifstream in{std::string(SIM_SETTINGS_PATH), std::ios::binary};
    if (!in) return json::object();
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    // A read error (the path is a folder, an I/O fault) counts as no settings.
    return json::object();
  }
  json data = json::parse(text, nullptr, false);
  return data.is_object() ? data : json::object();
}

void _save_sim_settings(const json& data) {
  std::lock_guard guard(settings_write_mutex());
  write_settings_file(data);
}

void _save_sim_setting(const std::string& key, const json& value) {
  std::lock_guard guard(settings_write_mutex());
  json data = _load_sim_settings();
  data[key] = value;
  write_settings_file(data);
}

void persist_sim_setting(const std::string& key, const json& value) {
  try {
    _save_sim_setting(key, value);
  } catch (const std::exception&) {
  }
}

void _apply_sim_settings_to_scene(const json& data, Scene& scene) {
  // A document that is not an object has no keys, so only the defaults for absent keys apply.
  std::lock_guard guard(scene.lock);

  if (const json* v = find_key(data, "fwVersion")) {
    if (const auto version = stored_version(*v)) scene.report_fw_version = version->version;
  }
  if (const json* v = find_key(data, "failOta"); v && v->is_boolean()) scene.fail_ota = v->get<bool>();
  if (const json* v = find_key(data, "brightness")) {
    if (const auto n = json_whole(*v)) scene.brightness = clamped_int(*n, 0, 255);
  }
  if (const json* v = find_key(data, "ambientLux")) {
    if (const auto lux = json_real(*v)) scene.ambient_lux = std::clamp(*lux, 0.0, 40000.0);
  } else {
    scene.ambient_lux = 150.0;
  }
  if (const json* v = find_key(data, "battery_level")) {
    if (const auto n = json_whole(*v)) scene.battery_level = clamped_int(*n, 0, 100);
  }
  if (const json* v = find_key(data, "battery_charging"); v && !v->is_null()) scene.battery_charging = json_truthy(*v);
  if (const json* v = find_key(data, "clippingEnabled"); !v || v->is_null()) {
    scene.clipping_enabled = true;
  } else if (v->is_boolean()) {
    scene.clipping_enabled = v->get<bool>();
  }
  if (const json* v = find_key(data, "micGain")) {
    if (const auto gain = json_real(*v)) scene.mic_gain = std::clamp(*gain, 0.0, 6.0);
  }
}

}  // namespace ostrelws
