/*
 * Converts loosely typed JSON values into numbers or a truth value. A value of the wrong kind is
 * no error: the number readers answer nullopt and the truth test answers false.
 */
#include "app/json_values.h"

#include <cmath>
#include <string>

#include "base/number_text.h"

namespace ostrelws {

std::optional<double> json_real(const nlohmann::json& value) {
  if (value.is_number()) {
    const double v = value.get<double>();
    // Infinity and NaN are refused, so callers can clamp the result and cast it.
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  return real_from_text(value.get_ref<const std::string&>());
}

std::optional<double> json_whole(const nlohmann::json& value) {
  if (value.is_number()) {
    const double v = value.get<double>();
    // The cut goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    return std::isfinite(v) ? std::optional<double>(std::trunc(v)) : std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  const auto v = whole_from_text(value.get_ref<const std::string&>());
  return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}

bool json_truthy(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0.0;
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  if (value.is_array() || value.is_object()) return !value.empty();
  return false;
}

}  // namespace ostrelws
