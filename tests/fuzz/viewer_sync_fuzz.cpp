// Arbitrary text frames of the /viewer_sync WebSocket, decoded as the server does before
// it applies them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/viewer_sync_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto message =
      ostrelws::decode_viewer_sync_message(std::string_view(reinterpret_cast<const char*>(data), size));
  const bool ignored = message.kind == ostrelws::ViewerSyncKind::Ignored;
  if (ignored == message.problem.empty()) std::abort();
  if (!ignored && !message.fields.is_object()) std::abort();
  return 0;
}
