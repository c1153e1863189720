#pragma once
// Marks: named moments a test puts into the session log (POST /api/mark), one event line
// each, shown in the replay list at their place among the commands.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrelws {

inline constexpr std::size_t MAX_MARK_NAME = 64;
inline constexpr std::string_view MARK_EVENT = "mark";

// 1 to 64 letters, digits, '-', '_' and '.', not starting with '.': the name also names a
// picture file ("<name>.png") on every system.
bool is_mark_name(std::string_view name);

// The members of a mark's event line after its "event".
std::string mark_members(std::string_view name);

// The replay list's entry for a mark line, after step `after_step` (-1: before the first);
// none for any other line.
std::optional<nlohmann::ordered_json> mark_entry(const nlohmann::ordered_json& line, int64_t after_step);

}  // namespace ostrelws
