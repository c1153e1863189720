/*
 * Parses hand-written numbers strictly: the text is trimmed, converted with from_chars, and
 * refused unless all of it was used.
 */
#include "base/number_text.h"

#include <charconv>
#include <cmath>

#include "base/text.h"

namespace ostrelws {

namespace {

std::string_view number_part(std::string_view text) {
  text = trim_blanks(text);
  // from_chars accepts a leading minus but no plus.
  if (text.starts_with('+')) text.remove_prefix(1);
  return text;
}

template <class T>
std::optional<T> parse_all(std::string_view text) {
  T out{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Stopping early is a failure: "12ab" is refused, and so is "1.5" as a whole number. Empty and
  // out-of-range text is refused too.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<double> real_from_text(std::string_view text) {
  const auto v = parse_all<double>(number_part(text));
  // from_chars also reads "inf" and "nan", which are turned away here.
  return v && std::isfinite(*v) ? v : std::nullopt;
}

std::optional<long long> whole_from_text(std::string_view text) { return parse_all<long long>(number_part(text)); }

}  // namespace ostrelws
