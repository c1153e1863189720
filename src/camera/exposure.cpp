/*
 * Parses the reference exposure setting and turns a request's lines and gain into a brightness
 * factor relative to it.
 */
#include "camera/exposure.h"

#include <algorithm>
#include <charconv>

#include "base/text.h"

namespace ostrelws {

std::optional<int> parse_auto_exposure_lines(const char* raw) {
  if (!raw) return DEFAULT_AUTO_EXPOSURE_REF_LINES;
  const std::string_view text = trim_blanks(raw);
  if (text.empty()) return DEFAULT_AUTO_EXPOSURE_REF_LINES;
  // Digits only, since from_chars alone would accept a leading minus sign.
  if (!std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int lines = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), lines);
  if (ec != std::errc() || end != text.data() + text.size() || lines == 0) return std::nullopt;
  return lines;
}

double exposure_factor(const CamMode& mode, const SnapRequest& request, int auto_exposure_ref_lines) {
  if (!mode.manual_exposure) return 1.0;
  // With 2400 reference lines, 1200 lines at gain register 48 give 1200 x 48 / (2400 x 24) = 1.0.
  return static_cast<double>(request.exposure_lines()) * request.gain_register() /
         (static_cast<double>(auto_exposure_ref_lines) * AUTO_EXPOSURE_REF_GAIN_REGISTER);
}

}  // namespace ostrelws
