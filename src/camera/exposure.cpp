/*
 * Turns a manual exposure request into a brightness factor relative to a reference setting. The
 * reference line count is parsed from the environment during static initialisation, and
 * exposure_factor divides by it.
 */
#include "camera/exposure.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include <fmt/format.h>

#include "app/text_trim.h"
#include "protocol/debug_log.h"

namespace ostrelws {

namespace {

constexpr const char* AUTO_EXPOSURE_LINES_VARIABLE = "GLASSES_SIM_CAM_AUTO_EXPOSURE_LINES";

int read_auto_exposure_ref_lines() {
  const char* raw = std::getenv(AUTO_EXPOSURE_LINES_VARIABLE);
  if (const std::optional<int> lines = parse_auto_exposure_lines(raw)) return *lines;
  // An unset variable parses to the default above, so `raw` is not null here.
  _dlog(fmt::format("{} '{}' is not a positive whole number; using {}", AUTO_EXPOSURE_LINES_VARIABLE, raw,
                    DEFAULT_AUTO_EXPOSURE_REF_LINES));
  return DEFAULT_AUTO_EXPOSURE_REF_LINES;
}

}  // namespace

std::optional<int> parse_auto_exposure_lines(const char* raw) {
  if (!raw) return DEFAULT_AUTO_EXPOSURE_REF_LINES;
  const std::string_view text = trim_blanks(raw);
  if (text.empty()) return DEFAULT_AUTO_EXPOSURE_REF_LINES;
  // Digits only: this turns away signs and decimals, including the minus that from_chars would
  // accept.
  if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int lines = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), lines);
  // A number too large for int sets ec.
  if (ec != std::errc() || end != text.data() + text.size() || lines == 0) return std::nullopt;
  return lines;
}

const int AUTO_EXPOSURE_REF_LINES = read_auto_exposure_ref_lines();

double exposure_factor(const CamMode& mode, const SnapRequest& request) {
  if (!mode.manual_exposure) return 1.0;
  // With the default 2400 lines, 1200 lines at register 24 give 0.5, and at register 48 give 1.0.
  return static_cast<double>(request.exposure_lines()) * request.gain_register() /
         (static_cast<double>(AUTO_EXPOSURE_REF_LINES) * AUTO_EXPOSURE_REF_GAIN_REGISTER);
}

}  // namespace ostrelws
