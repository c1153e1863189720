/*
 * Tells whether a text frame is the phone's authentication and pulls the token out of it. Text
 * starting with AUTH holds a bare token or a JSON object after the prefix; other text is read as
 * JSON.
 */
#include "server/auth_frame.h"

#include <nlohmann/json.hpp>

namespace ostrelws {

namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string token_of_json(std::string_view text) {
  // With exceptions off, broken text gives a discarded value, which is no object, so the token
  // comes back empty.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return {};
  const auto it = doc.find("token");
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

}  // namespace

bool is_auth_frame(std::string_view text) {
  return text.starts_with("AUTH") || text.find("\"type\":\"auth\"") != std::string_view::npos ||
         text.find("\"type\": \"auth\"") != std::string_view::npos;
}

std::string auth_frame_token(std::string_view text) {
  if (!text.starts_with("AUTH")) return token_of_json(text);
  std::string_view rest = text.substr(4);
  // At most one separator is cut, so "AUTH::x" yields ":x".
  if (!rest.empty() && (rest[0] == ' ' || rest[0] == ':')) rest.remove_prefix(1);
  rest = trim(rest);
  if (rest.starts_with("{")) return token_of_json(rest);
  return std::string(rest);
}

}  // namespace ostrelws
