/*
 * Turns a cached image or font into a PNG in the folder "inspected" and reports the outcome as a
 * status with either an error text or a file path. Kind and slot are validated first, the cached
 * file must exist next, and a preview that is at least as new as it is reused without decoding.
 * Failures while reading or drawing arrive as exceptions and leave as status 500.
 */
#include "viewer/cache_preview.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "base/file_bytes.h"
#include "base/text.h"
#include "codecs/font_table.h"
#include "codecs/png_codec.h"
#include "codecs/sif2_font.h"
#include "scene/cache_persistence.h"
#include "base/debug_log.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;

std::string normalised_kind(const std::string& kind) { return ascii_lower(trim_blanks(kind)); }

// The whole text must be one number: "12a", "256" and an empty text are refused, and "-1" parses
// but fails the range test. "007" gives 7, so it names the same file as "7".
std::optional<int> parse_slot(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 255) return std::nullopt;
  return value;
}

// A cache file; the cache holds none larger than an upload can be.
std::string read_cache_file(const fs::path& path) {
  auto bytes = read_file_bytes(path, MAX_CACHE_FILE_BYTES);
  // Thrown rather than returned so that the catch blocks in cache_preview turn it into a 500
  // reply.
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return std::move(*bytes);
}

// A preview that does not exist yet fails the first time lookup and counts as stale, which leads
// to its first drawing. Equal times count as fresh.
bool is_fresh(const fs::path& preview, const fs::path& source) {
  std::error_code ec;
  const auto preview_time = fs::last_write_time(preview, ec);
  if (ec) return false;
  const auto source_time = fs::last_write_time(source, ec);
  return !ec && preview_time >= source_time;
}

}  // namespace

CachePreview cache_preview(DebugLog& log, const fs::path& dir, const std::string& kind_text,
                           const std::string& slot_text) {
  const std::string kind = normalised_kind(kind_text);
  if (kind != "image" && kind != "font") return {400, "invalid kind", {}};
  const auto slot = parse_slot(slot_text);
  if (!slot) return {400, "invalid slot", {}};
  std::error_code ec;
  fs::create_directories(dir / "inspected", ec);

  if (kind == "image") {
    const fs::path source = dir / fmt::format("image_{}.bin", *slot);
    const fs::path preview = dir / "inspected" / fmt::format("image_{}.png", *slot);
    // Tested before freshness, so a preview left behind by a deleted cache file is not served.
    if (!fs::is_regular_file(source, ec)) return {404, "missing image cache slot", {}};
    if (is_fresh(preview, source)) return {200, {}, preview};
    try {
      // Reading and transcoding finish before the write begins, so a picture that fails to decode
      // leaves an older preview untouched.
      write_file_bytes(preview, transcode_to_png(read_cache_file(source)));
    } catch (const std::exception& e) {
      return {500, fmt::format("decode failed: {}", e.what()), {}};
    }
    return {200, {}, preview};
  }

  const fs::path source = dir / fmt::format("font_{}.bin", *slot);
  const fs::path preview = dir / "inspected" / fmt::format("font_{}_table.png", *slot);
  if (!fs::is_regular_file(source, ec)) return {404, "missing font cache slot", {}};
  if (is_fresh(preview, source)) return {200, {}, preview};
  try {
    Sif2Font font(read_cache_file(source));
    // A parse error is only logged; the table is still drawn from whatever the font object holds.
    if (!font.parse_error.empty()) log(font.parse_error);
    if (!render_font_table(font, preview, [&log](const std::string& line) { log(line); })) {
      return {500, "render failed: no printable glyphs", {}};
    }
  } catch (const std::exception& e) {
    return {500, fmt::format("render failed: {}", e.what()), {}};
  }
  return {200, {}, preview};
}

}  // namespace ostrelws
