#pragma once
// Run-length encoding of a glyph's packed rows as SIF2 stores it: a tag with bit 7 set
// repeats the next byte (tag & 0x7F) + 1 times; any other tag copies the next tag + 1
// bytes as they are.
#include "base/bytes.h"

namespace ostrelws {

// Runs of three or more equal bytes become run tags; everything else goes into
// literals. Each tag covers at most 128 bytes.
Bytes rle_encode(ByteView packed);

}  // namespace ostrelws
