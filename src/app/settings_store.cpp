/*
 * Keeps the simulator's settings in a JSON file and carries them into the scene. One table of
 * keys, fields and readers serves both directions: loading runs each key through its reader, and
 * saving writes only the fields that are set. Loads and field saves are posted to the writer, and
 * the write mutex makes each read, change and replacement of the file one step. Applying settings
 * is separate from the file and works under the scene lock.
 */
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
#include <variant>

#include <fmt/format.h>

#include "app/firmware_version.h"
#include "app/json_values.h"
#include "base/debug_log.h"
#include "scene/scene.h"

namespace ostrelws {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

void write_settings_file(const fs::path& target, const json& data) {
  fs::path tmp = target;
  // The new text goes to a neighbour of the target and is renamed over it, so a reader finds the
  // old file or the new one, not a partly written one. The same folder keeps the rename within one
  // file system.
  tmp += ".tmp";
  try {
    fs::create_directories(target.parent_path());
    const std::string text = data.dump(2, ' ', true);
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(fmt::format("cannot open {}: {}", tmp.string(), std::strerror(errno)));
    out << text;
    // Closing flushes the buffer, so a full disk shows in the check below, before the rename
    // replaces the good file.
    out.close();
    if (!out) throw std::runtime_error(fmt::format("cannot write {}", tmp.string()));
    fs::rename(tmp, target);
  } catch (const std::exception& e) {
    std::error_code ignored;
    // The error_code form does not throw, so a failed clean-up cannot hide the first error.
    fs::remove(tmp, ignored);
    throw std::runtime_error(fmt::format("saving {} failed: {}", target.string(), e.what()));
  }
}

// Clamping in double first keeps huge stored values from overflowing the cast.
int clamped_int(double value, int lo, int hi) {
  // A stored brightness of 1e300 becomes 255. NaN would pass through the clamp, so it must be kept
  // out before; json_whole refuses it.
  return static_cast<int>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

// How each key's value is read; `stored` is null when the file has no such key.
using Stored = const json*;

// The value is taken unchecked; a version that makes no sense is dropped only when it is applied.
std::optional<StoredFwVersion> stored_fw_version(Stored stored) {
  if (stored && stored->is_string()) return stored->get<std::string>();
  if (stored && stored->is_number()) return stored->get<double>();
  return std::nullopt;
}

// Only real JSON booleans count: 1 or the text "true" leaves the field unset.
std::optional<bool> stored_bool(Stored stored) {
  if (stored && stored->is_boolean()) return stored->get<bool>();
  return std::nullopt;
}

template <int LO, int HI>
std::optional<int> stored_whole(Stored stored) {
  const auto n = stored ? json_whole(*stored) : std::nullopt;
  return n ? std::optional<int>(clamped_int(*n, LO, HI)) : std::nullopt;
}

template <double LO, double HI>
std::optional<double> stored_real(Stored stored) {
  const auto x = stored ? json_real(*stored) : std::nullopt;
  return x ? std::optional<double>(std::clamp(*x, LO, HI)) : std::nullopt;
}

std::optional<double> stored_ambient_lux(Stored stored) {
  // A missing key means 150, but a key with an unreadable value, null included, gives nullopt and
  // the scene keeps what it has.
  return stored ? stored_real<0.0, 40000.0>(stored) : 150.0;
}

std::optional<bool> stored_charging(Stored stored) {
  // Looser than stored_bool: 1 and even the text "no" mean charging, 0 and "" mean not charging.
  if (stored && !stored->is_null()) return json_truthy(*stored);
  return std::nullopt;
}

std::optional<bool> stored_clipping(Stored stored) {
  // Missing and null both mean on; any other value that is not a boolean leaves the field unset.
  if (!stored || stored->is_null()) return true;
  return stored_bool(stored);
}

// Every key of the file: its name, its field and how its value is read.
template <class Visit>
void visit_settings(Visit&& visit) {
  using S = SimSettings;
  // The member types differ from line to line, so `visit` has to be a generic callable. A new
  // setting needs a line here for the file and one in apply_sim_settings to reach the scene.
  visit("fwVersion", &S::fw_version, stored_fw_version);
  visit("failOta", &S::fail_ota, stored_bool);
  visit("bgVideoEnabled", &S::bg_video_enabled, stored_bool);
  visit("brightness", &S::brightness, stored_whole<0, 255>);
  visit("ambientLux", &S::ambient_lux, stored_ambient_lux);
  visit("battery_level", &S::battery_level, stored_whole<0, 100>);
  visit("battery_charging", &S::battery_charging, stored_charging);
  visit("clippingEnabled", &S::clipping_enabled, stored_clipping);
  visit("micGain", &S::mic_gain, stored_real<0.0, 6.0>);
}

template <class T>
json stored_json(const T& value) {
  return json(value);
}

// This overload is preferred to the template for the variant and writes the alternative it holds:
// text stays text and a number stays a number.
json stored_json(const StoredFwVersion& version) {
  return std::visit([](const auto& value) { return json(value); }, version);
}

// Calls `write(key, value)` for each field that is set.
template <class Write>
void for_each_set_field(const SimSettings& settings, Write&& write) {
  visit_settings([&](const char* key, auto member, auto) {
    if (const auto& value = settings.*member) write(key, stored_json(*value));
  });
}

// A number goes by its JSON text ("46.0"), as a hand-edited file would give it.
std::optional<NormalizedVersion> normalized(const StoredFwVersion& version) {
  try {
    const auto* text = std::get_if<std::string>(&version);
    // A stored 46 is held as the double 46.0, dumps as "46.0" and gives major 46. Text is passed
    // directly because dump would put quotes around it.
    return _normalize_fw_version_str(text ? *text : json(std::get<double>(version)).dump());
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

}  // namespace

json _load_sim_settings(const fs::path& file) {
  std::string text;
  try {
    std::ifstream in{file, std::ios::binary};
    if (!in) return json::object();
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    // A read error (the path is a folder, an I/O fault) counts as no settings.
    return json::object();
  }
  // With exceptions turned off, broken text parses to a discarded value, which is no object and so
  // ends as no settings.
  json data = json::parse(text, nullptr, false);
  return data.is_object() ? data : json::object();
}

void SimSettingsStore::_save_sim_settings(const json& data) {
  std::lock_guard guard(write_mutex_);
  write_settings_file(file_, data);
}

void SimSettingsStore::_save_sim_setting(const std::string& key, const json& value) {
  std::lock_guard guard(write_mutex_);
  // The file is read again under the mutex, so the other keys of a readable file, hand edits
  // included, are carried over and two saves cannot undo each other.
  json data = _load_sim_settings(file_);
  data[key] = value;
  write_settings_file(file_, data);
}

SimSettings read_sim_settings(const json& data) {
  SimSettings settings;
  visit_settings([&](const char* key, auto member, auto read) {
    const auto it = data.find(key);
    settings.*member = read(it == data.end() ? nullptr : &*it);
  });
  return settings;
}

SimSettings load_sim_settings(const fs::path& file) { return read_sim_settings(_load_sim_settings(file)); }

std::optional<std::string> SimSettingsStore::write_fields(const SimSettings& changed, bool log_failures) {
  std::optional<std::string> first_failure;
  // Each field is a save of its own, so one failure does not stop the rest; only the first is
  // returned.
  for_each_set_field(changed, [&](const char* key, const json& value) {
    try {
      _save_sim_setting(key, value);
    } catch (const std::exception& e) {
      if (log_failures) log_(fmt::format("SETTINGS: {} (the change holds until the simulator stops)", e.what()));
      if (!first_failure) first_failure = e.what();
    }
  });
  return first_failure;
}

void SimSettingsStore::save_sim_settings(const SimSettings& changed, Written done) {
  // `changed` is copied because the task runs after this call may have returned. `done` is called
  // without a test, so it must hold a function here, unlike in persist_sim_settings.
  writer_.post([this, changed, done = std::move(done)] { done(write_fields(changed, false)); });
}

void SimSettingsStore::persist_sim_settings(const SimSettings& changed, Written done) {
  writer_.post([this, changed, done = std::move(done)] {
    // Failures are logged because the caller may have passed no callback to hear them.
    const auto failure = write_fields(changed, true);
    if (done) done(failure);
  });
}

void SimSettingsStore::load(Loaded done) {
  writer_.post([this, done = std::move(done)] { done(load_sim_settings(file_)); });
}

void SimSettingsStore::flush() { writer_.drain(); }

void apply_sim_settings(const SimSettings& s, Scene& scene) {
  // One lock spans all the fields, so another thread that takes it sees the settings applied
  // together. Unset fields leave the scene's values alone.
  std::lock_guard guard(scene.lock);
  if (s.fw_version) {
    // A version that cannot be normalized is passed over, and the remaining settings still apply.
    if (const auto version = normalized(*s.fw_version)) scene.device.report_fw_version = version->version;
  }
  if (s.fail_ota) scene.device.fail_ota = *s.fail_ota;
  if (s.brightness) scene.device.brightness = *s.brightness;
  if (s.ambient_lux) scene.device.ambient_lux = *s.ambient_lux;
  if (s.battery_level) scene.device.battery_level = *s.battery_level;
  if (s.battery_charging) scene.device.battery_charging = *s.battery_charging;
  if (s.clipping_enabled) scene.clipping_enabled = *s.clipping_enabled;
  if (s.mic_gain) scene.device.mic_gain = *s.mic_gain;
}

void _apply_sim_settings_to_scene(const json& data, Scene& scene) {
  // A document that is not an object has no keys, so only the defaults for absent keys apply.
  apply_sim_settings(read_sim_settings(data), scene);
}

}  // namespace ostrelws
