#include "device_context/echo_mode.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace ostrelws {

namespace {

constexpr std::array<std::pair<EchoMode, std::string_view>, 3> NAMES{{
    {EchoMode::off, "off"},
    {EchoMode::gate, "gate"},
    {EchoMode::aec, "aec"},
}};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::string_view echo_mode_name(EchoMode mode) {
  for (const auto& [value, name] : NAMES) {
    if (value == mode) return name;
  }
  return "off";
}

std::optional<EchoMode> parse_echo_mode(std::string_view word) {
  for (const auto& [value, name] : NAMES) {
    if (equals_ignoring_case(word, name)) return value;
  }
  return std::nullopt;
}

EchoMode resolve_echo_mode(bool aec, bool half_duplex) {
  if (aec) return EchoMode::aec;
  return half_duplex ? EchoMode::gate : EchoMode::off;
}

}  // namespace ostrelws
