#pragma once
// The debug log writes to standard output; what a decoder logs is not under test, and
// printing it would slow the run down to the speed of the terminal.
#include <cstdio>

namespace ostrelws::fuzz {

inline void quiet_stdout() {
  if (!std::freopen("/dev/null", "w", stdout)) std::perror("fuzz: /dev/null");
}

}  // namespace ostrelws::fuzz
