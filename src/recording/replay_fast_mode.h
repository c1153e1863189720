#pragma once
// While the page steers a replay, the per-command debug lines would flood the log: the
// command switch is turned off and given back afterwards.
#include <mutex>
#include <optional>

namespace ostrelws {

struct LogSwitches;

class ReplayFastMode {
 public:
  explicit ReplayFastMode(LogSwitches& switches) : switches_(switches) {}

  // Remembers LOG_CMDS (unless already remembered) and switches it off.
  void enter();
  // Restores the remembered LOG_CMDS, if any, and forgets it.
  void leave();

 private:
  LogSwitches& switches_;
  std::mutex mutex_;
  std::optional<bool> remembered_log_cmds_;
};

}  // namespace ostrelws
