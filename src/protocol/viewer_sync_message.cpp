/*
 * Parses one text frame as JSON and sorts it by its "type" field. A frame that is not JSON, or not
 * an object, returns early with the default Ignored kind and a reason; the others keep their
 * parsed fields and take their kind from the name table.
 */
#include "protocol/viewer_sync_message.h"

#include <array>
#include <exception>
#include <utility>

#include <fmt/format.h>

namespace ostrelws {

namespace {

constexpr std::array<std::pair<std::string_view, ViewerSyncKind>, 6> KINDS{{
    {"hello", ViewerSyncKind::Hello},
    {"battery", ViewerSyncKind::Battery},
    {"ambient", ViewerSyncKind::Ambient},
    {"power_button", ViewerSyncKind::PowerButton},
    {"quaternion", ViewerSyncKind::Quaternion},
    {"display", ViewerSyncKind::Display},
}};

}  // namespace

ViewerSyncMessage decode_viewer_sync_message(std::string_view text) {
  ViewerSyncMessage message;
  try {
    message.fields = nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    message.problem = fmt::format("malformed JSON ignored: {}", e.what());
    return message;
  }
  if (!message.fields.is_object()) {
    message.problem = "non-object frame ignored";
    return message;
  }
  const auto type_field = message.fields.find("type");
  if (type_field == message.fields.end()) {
    message.type = "None";
  } else if (type_field->is_string()) {
    message.type = type_field->get<std::string>();
  } else {
    message.type = type_field->dump();
  }
  // Replaces the default Ignored before the lookup, so a type that matches no table entry,
  // including a missing one, ends as Unknown.
  message.kind = ViewerSyncKind::Unknown;
  for (const auto& [name, kind] : KINDS) {
    if (message.type == name) message.kind = kind;
  }
  return message;
}

}  // namespace ostrelws
