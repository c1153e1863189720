#pragma once
// Pictures of the persisted asset cache for the dashboard's cache panel: a cached image
// as PNG, a cached font as its glyph table. Previews are kept in the folder "inspected" of the cache folder and
// made again only when the cached file is newer.
#include <filesystem>
#include <string>

namespace ostrelws {

class DebugLog;

struct CachePreview {
  int status = 200;
  std::string error;                // plain-text body when status is not 200
  std::filesystem::path file;       // the preview PNG when status is 200
};

// `dir`: the cache folder; kind: "image" or "font" (case and surrounding blanks ignored); slot: decimal 0..255.
// What drawing a font table says goes to `log`.
CachePreview cache_preview(DebugLog& log, const std::filesystem::path& dir, const std::string& kind,
                           const std::string& slot);

}  // namespace ostrelws
