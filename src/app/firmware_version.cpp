/*
 * Turns a version text into its leading number plus a fixed tail, puts that into the scene and
 * then asks the settings store to save it. A refused text ends the work before the scene or the
 * store is touched. An accepted one takes effect before the save is queued, so a failed write is
 * reported without undoing it.
 */
#include "app/firmware_version.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "app/settings_store.h"
#include "base/text.h"
#include "scene/scene.h"

namespace ostrelws {

NormalizedVersion _normalize_fw_version_str(std::string_view text) {
  const std::string_view trimmed = trim_blanks(text);
  if (trimmed.empty()) throw std::invalid_argument("empty version");
  // "_" separates components like "." does.
  const std::string_view major_text = trim_blanks(trimmed.substr(0, trimmed.find_first_of("._")));
  // The emptiness test is needed because all_of is true for an empty range, which is what ".5"
  // leaves before its first separator.
  const bool all_digits =
      !major_text.empty() && std::ranges::all_of(major_text, [](char c) { return c >= '0' && c <= '9'; });
  if (!all_digits) throw std::invalid_argument("major must be an integer (e.g. 34)");
  // Saturating keeps a long run of digits out of range instead of overflowing.
  int major = 0;
  // The cap is 256, one past the maximum: "9999" goes 9, 99, 256, 256 and is refused below, while
  // "0047" comes out as 47.
  for (char c : major_text) major = std::min(major * 10 + (c - '0'), FW_MAJOR_MAX + 1);
  if (major < FW_MAJOR_MIN || major > FW_MAJOR_MAX) throw std::invalid_argument("major out of range (34..255)");
  return {std::to_string(major), {major, 32, 0, 0}};
}

void set_reported_fw_version(SimSettingsStore& settings, Scene& scene, std::string_view text,
                             std::function<void(FwVersionSet)> done) {
  NormalizedVersion normalized;
  try {
    normalized = _normalize_fw_version_str(text);
  } catch (const std::invalid_argument& e) {
    done({false, fmt::format("Invalid version: {}", e.what())});
    return;
  }
  {
    // The lock covers only the assignment and is released before the save is queued, so the file
    // is not written under it.
    std::lock_guard lock(scene.lock);
    scene.device.report_fw_version = normalized.version;
  }
  // Only this field is set, so the store writes its key and no other.
  settings.save_sim_settings({.fw_version = normalized.major_text},
                             [major = normalized.major_text, done = std::move(done)](std::optional<std::string> failure) {
                               if (failure) {
                                 done({false, fmt::format("Applied but failed to persist: {}", *failure)});
                               } else {
                                 done({true, major});
                               }
                             });
}

}  // namespace ostrelws
