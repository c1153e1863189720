#pragma once
// The command log folder as the dashboard manages it. Every name is a plain file name
// inside `dir`; anything else is refused and the operation reports failure.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "recording/log_names.h"

namespace ostrelws {

struct LogFileInfo {
  std::string name;
  std::string path;  // the folder joined with the name, as given
  uintmax_t size = 0;
  double modified = 0.0;  // seconds since 1970
  int commands = 0;       // lines
  bool is_protected = false;
};

// Session logs, newest modification first; unreadable files are left out.
std::vector<LogFileInfo> list_log_files(const std::filesystem::path& dir);

// {"name", "path", "size", "modified", "commands", "protected"}.
nlohmann::ordered_json log_file_json(const LogFileInfo& info);

// Keeps the `keep` newest unprotected session logs and deletes the rest; failures ignored.
void cleanup_old_logs(const std::filesystem::path& dir, int keep = MAX_LOG_FILES);

// ".txt" is appended to the new name when missing; never replaces an existing file.
bool rename_log(const std::string& old_name, std::string new_name, const std::filesystem::path& dir);

// Protected files are refused.
bool delete_log(const std::string& name, const std::filesystem::path& dir);

// The file's name afterwards; nullopt when it does not exist or the new name is taken.
std::optional<std::string> protect_log(const std::string& name, bool protect,
                                       const std::filesystem::path& dir);

// The path of an existing log for the host's file browser; starting the browser is the
// caller's business.
std::optional<std::filesystem::path> reveal_log(const std::string& name, const std::filesystem::path& dir);

}  // namespace ostrelws
