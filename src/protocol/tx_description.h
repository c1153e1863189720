#pragma once
// One-line description of an outgoing packet, for the transmit log.
#include <string>

#include "protocol/bytes.h"

namespace ostrelws {

std::string decode_tx_bin(ByteView data);

}  // namespace ostrelws
