#pragma once
// One text frame of the /viewer_sync WebSocket decoded without touching the simulator:
// the server applies the result.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrelws {

enum class ViewerSyncKind { Hello, Battery, Ambient, PowerButton, Quaternion, Display, Unknown, Ignored };

struct ViewerSyncMessage {
  ViewerSyncKind kind = ViewerSyncKind::Ignored;
  // The "type" field as text; "None" when absent, its JSON when not a string.
  std::string type;
  // The whole frame, whose other fields the kind reads; an object unless ignored.
  nlohmann::json fields;
  // Why an ignored frame was dropped, as it is logged.
  std::string problem;
};

ViewerSyncMessage decode_viewer_sync_message(std::string_view text);

}  // namespace ostrelws
