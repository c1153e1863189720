/*
 * Resolves the requested path first, so links and ".." are judged by where they lead, then sends
 * the bare file name through the stricter name check.
 */
#include "recording/replay_path.h"

#include <string>
#include <system_error>

#include "recording/log_names.h"

namespace ostrelws {

std::optional<std::filesystem::path> replay_log_path(const std::filesystem::path& dir, std::string_view requested) {
  if (requested.empty() || requested.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::weakly_canonical(dir, ec);
  if (ec) return std::nullopt;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(requested), ec);
  if (ec || resolved.parent_path() != root) return std::nullopt;
  // Rebuilt from dir and the resolved name, so no text of the request's folder part survives.
  return confined_log_path(dir, resolved.filename().string());
}

}  // namespace ostrelws
