/*
 * Keeps logged commands in arrival order, copying each ByteView into owned Bytes so that tests can
 * still compare an entry after the fed buffer has gone.
 */
#pragma once
// Collects what the parser hands to the recorder.
#include <vector>

#include "parser/command_log_sink.h"

namespace ostrelws {

struct LoggedCommand {
  int opcode;
  Bytes bytes;
  double decode_ts;
  bool is_zlib;
  int pkt_id;
};

class RecordingSink : public CommandLogSink {
 public:
  void log_command(int opcode, ByteView command, double decode_ts, bool is_zlib, int pkt_id) override {
    logged.push_back({opcode, Bytes(command.begin(), command.end()), decode_ts, is_zlib, pkt_id});
  }
  std::vector<LoggedCommand> logged;
};

}  // namespace ostrelws
