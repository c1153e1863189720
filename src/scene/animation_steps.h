#pragma once
// The per-type steps of one acting frame, by family; each returns whether the driven
// property changed.
#include "scene/animator.h"
#include "scene/draw_object.h"

namespace ostrelws {

// Types 1..4, 9..13, 32, 34 and the gradient angle 33.
bool step_scalar_type(Animator& a, DrawObject& obj);
// Types 5..8 on the colour, 28..31 on the gradient's second colour.
bool step_colour_type(Animator& a, DrawObject& obj);
// Type 14.
bool step_sprite_type(Animator& a, DrawObject& obj);
// Types 15..24.
bool step_matrix_type(Animator& a, DrawObject& obj);

}  // namespace ostrelws
