#include "app/json_values.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "base/text.h"

namespace ostrelws {

namespace {

// The text of a string value without blanks and a leading '+'; nullopt for other values.
std::optional<std::string_view> number_text(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  std::string_view text = trim_blanks(value.get_ref<const std::string&>());
  if (text.starts_with('+')) text.remove_prefix(1);
  return text;
}

template <class T>
std::optional<T> parse_text(std::string_view text) {
  T out{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<double> json_real(const nlohmann::json& value) {
  if (value.is_number()) {
    const double v = value.get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
  }
  const auto text = number_text(value);
  if (!text) return std::nullopt;
  const auto v = parse_text<double>(*text);
  return v && std::isfinite(*v) ? v : std::nullopt;
}

std::optional<double> json_whole(const nlohmann::json& value) {
  if (value.is_number()) {
    const double v = value.get<double>();
    return std::isfinite(v) ? std::optional<double>(std::trunc(v)) : std::nullopt;
  }
  const auto text = number_text(value);
  if (!text) return std::nullopt;
  const auto v = parse_text<long long>(*text);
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
