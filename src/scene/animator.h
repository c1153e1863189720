#pragma once
// One property animator of an object, keyed by its 16-bit id.
#include <array>
#include <cstdint>
#include <optional>

namespace ostrelws {

// Every member has an initialiser, so designated initialisers stay warning-free.
struct Animator {
  uint16_t object_id = 0;
  uint16_t animator_id = 0;
  int animator_type = 0;
  int flags = 0;  // encoding bits already removed
  int skip = 0;   // acts on every (skip + 1)-th frame
  double delta = 0.0;
  double limit = 0.0;  // +infinity: no end
  double ddelta = 0.0;
  int ccount = 0;
  std::optional<int> steps_left{};  // none: not counted
  int tick_counter = 0;
  int direction = 1;
  double created_at = 0.0;
  int packet_index = 0;
  std::optional<double> base_value{};  // captured lazily before the first step
  std::optional<std::array<int, 4>> _sprite_base{};
  std::optional<int> _sprite_frame{};
};

}  // namespace ostrelws
