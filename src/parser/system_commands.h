#pragma once
// Handlers of the device and session commands. Each gets one complete command.
#include "protocol/bytes.h"

namespace ostrelws {

class StreamParser;

void handle_enable_device(StreamParser& parser, ByteView command, bool send_ack);
void handle_set_session_param(StreamParser& parser, ByteView command, bool send_ack);

}  // namespace ostrelws
