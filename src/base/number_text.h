#pragma once
// Numbers in text that people write by hand (settings values, environment variables,
// request fields): blanks around the number and one leading '+' are allowed.
#include <optional>
#include <string_view>

namespace ostrelws {

// A finite real number.
std::optional<double> real_from_text(std::string_view text);

// A whole number, without a fraction or exponent.
std::optional<long long> whole_from_text(std::string_view text);

}  // namespace ostrelws
