#pragma once
// What "blank" means for settings values and environment variables.
#include <string_view>

namespace ostrelws {

inline std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view BLANKS = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(BLANKS);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

}  // namespace ostrelws
