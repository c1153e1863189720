/*
 * Lists, prunes, renames, protects and deletes the log files of one folder. The folder itself is
 * the only state: protection is part of a file's name, so protecting is a rename. Scans pick files
 * by is_session_log_name, while operations on a given name first pass it through confined_log_path
 * and go on only if is_file accepts the result. CommandLogger calls in here with its own lock held
 * and then updates the name it remembers.
 */
#include "recording/log_files.h"

#include <algorithm>
#include <chrono>
#include <fstream>

namespace ostrelws {
namespace fs = std::filesystem;

namespace {

double seconds_since_epoch(fs::file_time_type t) {
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration<double>(sys.time_since_epoch()).count();
}

std::optional<int> count_lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  int lines = 0;
  // Starts as a newline so that an empty file counts 0 lines; "a\nb" counts 2, its unfinished last
  // line included.
  char last = '\n';
  char block[65536];
  // The final, shorter block makes read fail, and gcount still lets it be counted.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    const std::streamsize got = in.gcount();
    lines += static_cast<int>(std::count(block, block + got, '\n'));
    last = block[got - 1];
  }
  if (in.bad()) return std::nullopt;
  return lines + (last != '\n');
}

// Looks at the entry itself without following it, so a symbolic link is refused even when it
// points to a regular file.
bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

// A link whose target is gone still occupies its name, which a plain fs::exists on the path would
// miss.
bool name_taken(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

std::vector<LogFileInfo> list_log_files(const fs::path& dir) {
  std::vector<LogFileInfo> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_session_log_name(name) || !is_file(it->path())) continue;
    std::error_code fe;
    const uintmax_t size = fs::file_size(it->path(), fe);
    // A file can vanish during the scan; it is then skipped and the listing goes on.
    if (fe) continue;
    const fs::file_time_type mtime = fs::last_write_time(it->path(), fe);
    if (fe) continue;
    const std::optional<int> lines = count_lines(it->path());
    if (!lines) continue;
    files.push_back({name, (dir / name).string(), size, seconds_since_epoch(mtime), *lines, is_protected_name(name)});
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const LogFileInfo& a, const LogFileInfo& b) { return a.modified > b.modified; });
  return files;
}

nlohmann::ordered_json log_file_json(const LogFileInfo& info) {
  return {{"name", info.name},         {"path", info.path},         {"size", info.size},
          {"modified", info.modified}, {"commands", info.commands}, {"protected", info.is_protected}};
}

void cleanup_old_logs(const fs::path& dir, int keep) {
  struct Candidate {
    fs::path path;
    // Read once per file, so the sort compares fixed values even if a file is written meanwhile.
    fs::file_time_type mtime;
  };
  std::vector<Candidate> logs;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!is_session_log_name(name) || is_protected_name(name) || !is_file(it->path())) continue;
    std::error_code fe;
    const fs::file_time_type mtime = fs::last_write_time(it->path(), fe);
    if (!fe) logs.push_back({it->path(), mtime});
  }
  // A negative `keep` becomes a huge number in the cast, and nothing is deleted.
  if (logs.size() <= static_cast<size_t>(keep)) return;
  std::sort(logs.begin(), logs.end(), [](const Candidate& a, const Candidate& b) { return a.mtime > b.mtime; });
  for (size_t i = static_cast<size_t>(keep); i < logs.size(); ++i) {
    std::error_code fe;
    fs::remove(logs[i].path, fe);
  }
}

bool rename_log(const std::string& old_name, std::string new_name, const fs::path& dir) {
  if (new_name.empty()) return false;
  // CommandLogger::rename_log repeats this rule to follow the open file, so the two must change
  // together.
  if (!new_name.ends_with(".txt")) new_name += ".txt";
  const auto from = confined_log_path(dir, old_name);
  const auto to = confined_log_path(dir, new_name);
  // The target has to be checked first because a POSIX rename silently replaces an existing file.
  // Renaming a file to its own name therefore fails too.
  if (!from || !to || !is_file(*from) || name_taken(*to)) return false;
  std::error_code ec;
  fs::rename(*from, *to, ec);
  return !ec;
}

bool delete_log(const std::string& name, const fs::path& dir) {
  if (is_protected_name(name)) return false;
  const auto path = confined_log_path(dir, name);
  if (!path || !is_file(*path)) return false;
  std::error_code ec;
  return fs::remove(*path, ec) && !ec;
}

std::optional<std::string> protect_log(const std::string& name, bool protect, const fs::path& dir) {
  const auto path = confined_log_path(dir, name);
  if (!path || !is_file(*path)) return std::nullopt;
  // Already in the wanted state: this counts as success, and the name comes back unchanged.
  if (is_protected_name(name) == protect) return name;
  std::string renamed;
  if (protect) {
    if (!name.ends_with(".txt")) return std::nullopt;
    // Swaps the ending: "a.txt" becomes "a" plus PROTECTED_SUFFIX, and the other branch reverses
    // it.
    renamed = name.substr(0, name.size() - 4) + std::string(PROTECTED_SUFFIX);
  } else {
    renamed = name.substr(0, name.size() - PROTECTED_SUFFIX.size()) + ".txt";
  }
  const auto target = confined_log_path(dir, renamed);
  if (!target || name_taken(*target)) return std::nullopt;
  std::error_code ec;
  fs::rename(*path, *target, ec);
  if (ec) return std::nullopt;
  return renamed;
}

std::optional<fs::path> reveal_log(const std::string& name, const fs::path& dir) {
  const auto path = confined_log_path(dir, name);
  if (!path || !is_file(*path)) return std::nullopt;
  return path;
}

}  // namespace ostrelws
