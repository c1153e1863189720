#pragma once
// Fill-packet transfers: HANDSHAKE, UPLOAD_OTA, UPLOAD_CACHE, UPLOAD_VIDEO and
// UPLOAD_OTA_V2 arrive as chunks that join into one payload. Cache payloads are stored by
// type (and images and fonts written to disk), firmware bytes are only counted, and the
// last chunk of each transfer is acknowledged.
#include "base/bytes.h"

namespace ostrelws {

class StreamParser;

// One complete chunk, as the framing cut it.
void handle_fill_transfer(StreamParser& parser, ByteView command, bool send_ack);

}  // namespace ostrelws
