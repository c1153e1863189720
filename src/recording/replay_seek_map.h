#pragma once
// From a row of the replay list to the step a seek goes to.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrelws {

// A command inside a ZLIB container maps to the container, a mark to the command before
// it; a row outside the list is taken as a step index unchanged; the result is never
// below -1.
int64_t seek_step_for_row(const std::vector<nlohmann::ordered_json>& display, int64_t row);

}  // namespace ostrelws
