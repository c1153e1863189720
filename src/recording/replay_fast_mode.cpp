#include "recording/replay_fast_mode.h"

#include <mutex>
#include <optional>

#include "base/debug_log.h"

namespace ostrelws {

namespace {

std::mutex fast_mode_mutex;
std::optional<bool> remembered_log_cmds;

}  // namespace

void enter_fast_mode() {
  std::lock_guard lock(fast_mode_mutex);
  if (!remembered_log_cmds) remembered_log_cmds = log_switches().LOG_CMDS.load();
  log_switches().LOG_CMDS = false;
}

void leave_fast_mode() {
  std::lock_guard lock(fast_mode_mutex);
  if (!remembered_log_cmds) return;
  log_switches().LOG_CMDS = *remembered_log_cmds;
  remembered_log_cmds.reset();
}

}  // namespace ostrelws
