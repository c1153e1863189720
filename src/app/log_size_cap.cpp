/*
 * Converts a cap given in MiB to bytes, or falls back to the default.
 */
#include "app/log_size_cap.h"

#include <charconv>

#include <fmt/format.h>

#include "base/text.h"
#include "recording/command_logger.h"

namespace ostrelws {

uint64_t log_size_cap_from(const char* raw, std::string* warning) {
  const std::string_view text = raw ? trim_blanks(raw) : std::string_view{};
  if (text.empty()) return DEFAULT_LOG_MAX_BYTES;
  uint64_t mib = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), mib);
  // The last test keeps the shift below from losing high bits. `warning` is written only in this
  // branch, so a caller can tell a refusal from a blank value.
  if (ec != std::errc{} || end != text.data() + text.size() || mib > (UINT64_MAX >> 20)) {
    *warning = fmt::format("GLASSES_SIM_LOG_MAX_MB={:?} is not a whole number of MiB; using {}", std::string(raw),
                           DEFAULT_LOG_MAX_BYTES >> 20);
    return DEFAULT_LOG_MAX_BYTES;
  }
  // 2 becomes 2097152, and 0 stays 0.
  return mib << 20;
}

}  // namespace ostrelws
