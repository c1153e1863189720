/*
 * Decides which sent packets get a debug line and writes those lines. Both log functions test the
 * switches before they format, so a topic that is off costs no decoding or hex dump. They read the
 * opcode from the first byte, so a packet must not be empty.
 */
#include "server/link_logging.h"

#include <fmt/format.h>

#include "base/debug_log.h"
#include "protocol/tx_description.h"
#include "base/util.h"
#include "protocol/vocabulary.h"
#include "server/link_diagnostics.h"

namespace ostrelws {

namespace {

// Which topic switch a packet's transmit line belongs to.
bool packet_log_switch(const LogSwitches& s, int op) {
  switch (op) {
    case IN_OPCODE_TICK:
    case IN_OPCODE_SENSOR_EVENT:
      return s.LOG_TICKS;
    case IN_OPCODE_DOWNLOAD_MIC0:
      return s.LOG_MIC;
    case IN_OPCODE_DOWNLOAD_CAM:
      return s.LOG_CAM;
    default:
      return s.LOG_CMDS;
  }
}

// Acknowledgements of other opcodes get no line of their own, whatever the switches say.
bool is_logged_ack(int acked) {
  switch (acked) {
    case OUT_OPCODE_HANDSHAKE:
    case OUT_OPCODE_ENABLE_DEVICE:
    case OUT_OPCODE_SET_SESSION_PARAM:
    case OUT_OPCODE_UPLOAD_CACHE:
    case OUT_OPCODE_CACHE_ACTIVE:
    case OUT_OPCODE_ZLIB:
    case OUT_OPCODE_UPLOAD_VIDEO:
    case OUT_OPCODE_UPLOAD_OTA:
    case OUT_OPCODE_OTA_START:
    case OUT_OPCODE_UPLOAD_OTA_V2:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool cmds_or_rx(const LogSwitches& switches) { return switches.LOG_CMDS || switches.LOG_RX; }

void log_transmit(DebugLog& log, ByteView packet) {
  // LOG_TX rules over the topic switches: without it nothing below is logged.
  if (!log.switches.LOG_TX) return;
  const int op = packet[0];
  // With LOG_TICKS off, a tick whose second byte is 0 to 4 is still logged and one with 5 is not.
  // The status, cache and acknowledgement packets need LOG_TX alone.
  const bool wanted = packet_log_switch(log.switches, op) ||
                      (op == IN_OPCODE_TICK && packet.size() > 1 && packet[1] < 5) || op == IN_OPCODE_SYSTEM_STATUS ||
                      op == IN_OPCODE_CACHE_STATUS || op == IN_OPCODE_STATUS_ACK;
  if (wanted) log(fmt::format("[{}] TX_BIN {} hex={}", log_time_text(), decode_tx_bin(packet), to_hex(packet)));
}

void log_status_ack(DebugLog& log, ByteView packet) {
  // Below seven bytes status_ack_record() has no misc to read and would report -1.
  if (packet[0] != IN_OPCODE_STATUS_ACK || packet.size() < 7) return;
  if (!cmds_or_rx(log.switches) || !is_logged_ack(packet[1])) return;
  const StatusAckRecord ack = status_ack_record(packet);
  log(fmt::format("TX STATUS_ACK acked=0x{:02X} err={} misc=0x{:08X} len={}", ack.acked, ack.err, ack.misc,
                  packet.size()));
}

}  // namespace ostrelws
