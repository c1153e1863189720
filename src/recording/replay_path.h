#pragma once
// The gate for log paths that arrive in requests: replay reads only files of the log folder.
#include <filesystem>
#include <optional>
#include <string_view>

namespace ostrelws {

// The file `requested` names (relative to the working directory, or absolute) when it
// resolves, links and ".." included, to a file directly inside `dir`; nullopt otherwise.
std::optional<std::filesystem::path> replay_log_path(const std::filesystem::path& dir, std::string_view requested);

}  // namespace ostrelws
