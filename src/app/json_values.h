#pragma once
// Reading numbers and truth from JSON values that people write by hand (settings files,
// request bodies): numbers, or text that holds one.
#include <optional>

#include <nlohmann/json.hpp>

namespace ostrelws {

// A finite JSON number, or text that holds one (blanks around it and a leading '+' allowed).
// Booleans are not numbers.
std::optional<double> json_real(const nlohmann::json& value);

// A JSON number with its fraction cut off, or text that holds a whole number.
std::optional<double> json_whole(const nlohmann::json& value);

// JSON truth: false, null, 0, "" and empty arrays or objects are false.
bool json_truthy(const nlohmann::json& value);

}  // namespace ostrelws
