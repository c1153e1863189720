#pragma once
// What the phone link writes to the debug log about its own traffic.
#include "base/bytes.h"

namespace ostrelws {

class DebugLog;
struct LogSwitches;

// The link's per-message lines follow either the command or the receive switch.
bool cmds_or_rx(const LogSwitches& switches);

// "TX_BIN ..." for a packet about to be sent, when its topic switch is on.
void log_transmit(DebugLog& log, ByteView packet);

// "TX STATUS_ACK ..." for the acknowledgements worth a line.
void log_status_ack(DebugLog& log, ByteView packet);

}  // namespace ostrelws
