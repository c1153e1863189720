#pragma once
// The parser's door to the session recorder: every complete command, with its exact bytes,
// as it is about to be processed.
#include "base/bytes.h"

namespace ostrelws {

class CommandLogSink {
 public:
  virtual ~CommandLogSink() = default;
  virtual void log_command(int opcode, ByteView command, double decode_ts, bool is_zlib, int pkt_id) = 0;
  // The phone message is handled: what it logged goes to the file now, so whoever saw the
  // replies to it also finds its lines.
  virtual void flush() {}
};

}  // namespace ostrelws
