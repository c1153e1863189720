/*
 * Decides which names a mark may carry, builds the JSON members that log it, and turns a logged
 * mark back into a replay list entry.
 */
#include "recording/mark_line.h"

#include <algorithm>

#include "recording/log_line.h"

namespace ostrelws {

bool is_mark_name(std::string_view name) {
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  };
  // Emptiness is tested first because front() needs a character; "a.b" passes, ".a" does not.
  return !name.empty() && name.size() <= MAX_MARK_NAME && name.front() != '.' && std::ranges::all_of(name, allowed);
}

std::string mark_members(std::string_view name) {
  // No braces: the text goes inside an object the caller writes, as in "name": "start".
  std::string members = R"("name": )";
  append_json_string(members, name);
  return members;
}

std::optional<nlohmann::ordered_json> mark_entry(const nlohmann::ordered_json& line, int64_t after_step) {
  const auto event = line.find("event");
  const auto name = line.find("name");
  if (event == line.end() || *event != MARK_EVENT || name == line.end() || !name->is_string()) return std::nullopt;
  nlohmann::ordered_json entry = line;
  // Replaces any "idx" of the line: commands carry a step number there, and a mark is no step.
  entry["idx"] = "mark";
  entry["is_mark"] = true;
  entry["after_step"] = after_step;
  entry["op_name"] = "MARK";
  entry["explanation"] = name->get<std::string>();
  return entry;
}

}  // namespace ostrelws
