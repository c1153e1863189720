#pragma once
// How large one session log file may grow, from the environment.
#include <cstdint>
#include <string>

namespace ostrelws {

// GLASSES_SIM_LOG_MAX_MB: a whole number of MiB, 0 for no cap. Unset or blank gives the
// default; anything else too, with `warning` saying why.
uint64_t log_size_cap_from(const char* raw, std::string* warning);

}  // namespace ostrelws
