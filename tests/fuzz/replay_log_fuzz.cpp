// Arbitrary bytes as a command log file that a user loads for replay: every line is read,
// ZLIB containers are opened, and the list the page shows is written out as the replay
// route sends it.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "recording/replay_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  ostrelws::ReplayLog log;
  try {
    log = ostrelws::parse_replay_log(in);
  } catch (const ostrelws::ReplayLogTooLarge&) {
    return 0;  // a small block that inflates to more commands than a log may hold
  }
  for (const auto& entry : log.display) entry.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  if (log.step_packet.size() != log.steps.size()) std::abort();
  for (const size_t packet : log.step_packet) {
    if (packet >= log.packets.size()) std::abort();
  }
  return 0;
}
