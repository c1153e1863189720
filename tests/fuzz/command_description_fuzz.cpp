// Arbitrary commands described for the log files and the replay list: the first byte is
// the opcode, the rest the command as the parser hands it over (opcode byte included).
#include <cstdint>

#include "base/bytes.h"
#include "recording/command_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ostrelws::ByteView command(data, size);
  ostrelws::get_command_description(data[0], command);
  ostrelws::extract_ui_fields(data[0], command).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return 0;
}
