#include "protocol/tx_description.h"

#include <map>

#include <fmt/format.h>

#include "base/byte_readers.h"
#include "protocol/vocabulary.h"

namespace ostrelws {

namespace {

std::string name_or(const std::map<int, std::string_view>& names, int key, std::string fallback) {
  const auto it = names.find(key);
  return it == names.end() ? fallback : std::string(it->second);
}

// What the acknowledgement's misc word means depends on the command it answers.
std::string ack_ending(int acked_op, uint32_t misc) {
  switch (acked_op) {
    case OUT_OPCODE_ENABLE_DEVICE: {
      // The low byte is the device and the next byte its new state: misc 0x0107 reads as device 7,
      // enabled.
      const int dev = static_cast<int>(misc & 0xFF);
      const bool enabled = ((misc >> 8) & 0xFF) != 0;
      return fmt::format(" -> {} is now {}", name_or(DEV_NAMES, dev, fmt::format("DEV_{}", dev)),
                         enabled ? "ENABLED" : "DISABLED");
    }
    case OUT_OPCODE_UPLOAD_CACHE: {
      const int typ = static_cast<int>((misc >> 8) & 0xFF);
      return fmt::format(" -> Cache UPLOAD OK (slot={} type={} part={})", misc & 0x7F,
                         name_or(CACHE_TYPE_NAMES, typ, fmt::format("typ_{}", typ)), (misc >> 7) & 0x1FF);
    }
    case OUT_OPCODE_CACHE_ACTIVE:
      // Bits 0 to 6 are the slot, bit 7 the active flag and bits 8 to 13 the target: misc 0x0285
      // gives slot 5, activated, target 2.
      return fmt::format(" -> Cache {} (slot={} -> target={})", (misc & 0x80) ? "ACTIVATED" : "DEACTIVATED",
                         misc & 0x7F, (misc >> 8) & 0x3F);
    default:
      return "";
  }
}

std::string describe_ack(ByteView data) {
  const int acked_op = _u8(data, 1);
  const int err = _u8(data, 2);
  const uint32_t misc = _u32_le(data, 3);
  return fmt::format("{}RESPONSE for {}: status={} (0x{:02X}), misc=0x{:08X}{}", err == ERROR_OK ? "SUCCESS: " : "FAILURE: ",
                     name_or(OUT_OPCODE_NAMES, acked_op, fmt::format("0x{:02X}", acked_op)),
                     name_or(ERROR_NAMES, err, fmt::format("0x{:02X}", err)), err, misc, ack_ending(acked_op, misc));
}

}  // namespace

std::string decode_tx_bin(ByteView data) {
  if (data.empty()) return "EMPTY";
  const int op = data[0];
  const std::size_t len = data.size();
  switch (op) {
    case IN_OPCODE_TICK:
      return len < 2 ? "TICK(invalid)" : fmt::format("TICK(val={})", data[1]);
    case IN_OPCODE_STATUS_ACK:
      // describe_ack reads a 4-byte misc at offset 3 and so needs 7 bytes. An acknowledgement with
      // a 2-byte misc has 5 and is described by its length alone.
      return len < 7 ? fmt::format("STATUS_ACK(len={})", len) : describe_ack(data);
    case IN_OPCODE_CACHE_STATUS:
      return len < 4 ? "CACHE_STATUS(invalid)" : fmt::format("CACHE_STATUS(items={})", data[2]);
    case IN_OPCODE_DOWNLOAD_CAM:
      return fmt::format("DOWNLOAD_CAM(total={})", len);
    case IN_OPCODE_DOWNLOAD_BLOB:
      return fmt::format("DOWNLOAD_BLOB(total={})", len);
    default:
      // SYSTEM_STATUS included: its generic form is the wanted text.
      return fmt::format("{}(len={})", name_or(IN_OPCODE_NAMES, op, fmt::format("IN_OP_0x{:02X}", op)), len);
  }
}

}  // namespace ostrelws
