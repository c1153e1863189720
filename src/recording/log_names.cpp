/*
 * Makes and recognises log file names, and turns a requested name into a path only if it stays
 * directly inside the given folder.
 */
#include "recording/log_names.h"

#include <fmt/format.h>

#include <ctime>

namespace ostrelws {

std::string session_file_name(std::chrono::system_clock::time_point start) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(start);
  // time_t carries whole seconds, so the milliseconds come from the time point itself:
  // 1700000000123 ms gives 123.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&secs, &local);
  return fmt::format("{}{:04}{:02}{:02}_{:02}{:02}{:02}{:03}.txt", LOG_PREFIX, local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
}

bool is_session_log_name(std::string_view name) { return name.starts_with(LOG_PREFIX) && name.ends_with(".txt"); }

bool is_protected_name(std::string_view name) { return name.ends_with(PROTECTED_SUFFIX); }

std::optional<std::filesystem::path> confined_log_path(const std::filesystem::path& dir, std::string_view name) {
  // The explicit length 3 keeps the NUL in the searched set; without it the literal would end
  // before it. A ".." is refused anywhere, even in "a..b.txt".
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::weakly_canonical(dir, ec);
  if (ec) return std::nullopt;
  const std::filesystem::path path = dir / std::string(name);
  // Resolving follows links, so a link that leads elsewhere shows a different parent. The file
  // need not exist yet.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  if (ec || resolved.parent_path() != root) return std::nullopt;
  return path;
}

}  // namespace ostrelws
