#pragma once
// While the page steers a replay, the per-command debug lines would flood the log: the
// command switch is turned off and given back afterwards.
namespace ostrelws {

// Remembers LOG_CMDS (unless already remembered) and switches it off.
void enter_fast_mode();
// Restores the remembered LOG_CMDS, if any, and forgets it.
void leave_fast_mode();

}  // namespace ostrelws
