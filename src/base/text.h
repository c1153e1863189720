#pragma once
// Small text helpers: what "blank" means for settings values, environment variables and
// header values, and ASCII letter case for names and keys.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace ostrelws {

inline std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view BLANKS = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace ostrelws
