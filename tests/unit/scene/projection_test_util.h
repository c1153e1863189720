/*
 * Shared constants for non-finite input, and a row-major translation matrix whose offsets sit in
 * entries 3, 7 and 11.
 */
#pragma once
#include <limits>

#include "scene/projection_math.h"

namespace ostrelws::test {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double INF = std::numeric_limits<double>::infinity();

inline Mat44 translation(double x, double y, double z) {
  return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

}  // namespace ostrelws::test
