#pragma once
// One-line description of an outgoing packet, for the transmit log.
#include <string>

#include "base/bytes.h"

namespace ostrelws {

std::string decode_tx_bin(ByteView data);

}  // namespace ostrelws
