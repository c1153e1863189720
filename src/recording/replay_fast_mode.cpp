/*
 * Holds the command switch off from enter() to the first leave(), however often enter() was
 * called.
 */
#include "recording/replay_fast_mode.h"

#include "base/debug_log.h"

namespace ostrelws {

void ReplayFastMode::enter() {
  std::lock_guard lock(mutex_);
  // A repeated enter() would otherwise remember the false set below.
  if (!remembered_log_cmds_) remembered_log_cmds_ = switches_.LOG_CMDS.load();
  switches_.LOG_CMDS = false;
}

void ReplayFastMode::leave() {
  std::lock_guard lock(mutex_);
  if (!remembered_log_cmds_) return;
  switches_.LOG_CMDS = *remembered_log_cmds_;
  remembered_log_cmds_.reset();
}

}  // namespace ostrelws
