#pragma once
// The firmware version the simulated glasses report. The developer (or a simulated
// update) chooses only the major; the rest is always .32.0.0.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace ostrelws {

class Scene;
class SimSettingsStore;

inline constexpr int FW_MAJOR_MIN = 34;
inline constexpr int FW_MAJOR_MAX = 255;

struct NormalizedVersion {
  std::string major_text;  // decimal, no leading zeros
  std::array<int, 4> version;
};

// Accepts "47", "47.32.0.0", "47_1", blanks around. Throws std::invalid_argument with
// "empty version", "major must be an integer (e.g. 34)" or "major out of range (34..255)".
NormalizedVersion _normalize_fw_version_str(std::string_view text);

// (true, major text), or (false, message) when the text is refused (nothing changes) or
// the settings file could not be written (the version stays applied).
using FwVersionSet = std::pair<bool, std::string>;

// Sets `report_fw_version` under the scene lock, then persists "fwVersion" in `settings`;
// `done` hears the outcome: at once for a refused text, else once the write is done, on
// the store's thread.
void set_reported_fw_version(SimSettingsStore& settings, Scene& scene, std::string_view text,
                             std::function<void(FwVersionSet)> done);

}  // namespace ostrelws
