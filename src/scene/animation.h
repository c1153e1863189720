#pragma once
// The glasses' animation engine: the per-frame step rules shared by the frame loop and
// the command handlers that create animators.
#include <map>
#include <optional>
#include <string>

#include "scene/animator.h"

namespace ostrelws {

// A larger backlog is dropped so that a long stall never freezes the caller.
inline constexpr int ANIM_MAX_CATCH_UP_FRAMES = 300;

inline constexpr int ANIM_TYPE_SPRITE = 14;
inline constexpr int ANIM_TYPE_MAT_RZ = 24;

// Names as the program prints them, by animator type.
const std::map<int, std::string>& animator_type_names();
// The name, or "TYPE_{n}" for a type without one.
std::string animator_type_name(int animator_type);

// Sprite, matrix and world-vector animators count the steps of a cycle.
constexpr bool is_counted_type(int animator_type) { return animator_type >= 14 && animator_type <= 27; }
// Steps of one cycle: the integer part of a positive limit, else not counted.
std::optional<int> cycle_steps(double limit);

// The next value of a scalar property (linear, or accelerated through `_quad_step`).
double _scalar_step(Animator& a, double current, bool allow_negative = true);
// One accelerated step; `direction` plays no part.
double _quad_step(Animator& a, double current, double effective_limit, bool allow_negative);

}  // namespace ostrelws
