#pragma once
// Names of command log files, and the one gate every name from a request passes before
// it becomes a path.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrelws {

inline constexpr std::string_view LOG_DIR = "logs";
inline constexpr int MAX_LOG_FILES = 20;
inline constexpr std::string_view LOG_PREFIX = "session_commands_";
inline constexpr std::string_view PROTECTED_SUFFIX = "_protected.txt";

// "session_commands_YYYYMMDD_HHMMSSmmm.txt" in local time.
std::string session_file_name(std::chrono::system_clock::time_point start);

// A session log that listing and clean-up consider.
bool is_session_log_name(std::string_view name);
bool is_protected_name(std::string_view name);

// The path of `name` inside `dir`, or nullopt when the name is not a plain file name or
// would resolve (through links too) outside the folder.
std::optional<std::filesystem::path> confined_log_path(const std::filesystem::path& dir, std::string_view name);

}  // namespace ostrelws
