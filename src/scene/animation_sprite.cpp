// Sprite animators: step through frames laid out left to right from the first rectangle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "protocol/vocabulary.h"
#include "scene/animation.h"
#include "scene/animation_steps.h"

namespace ostrelws {

namespace {

// Ties to even, as the glasses round.
int round_frame(double v) {
  // NaN, infinity and huge values are refused before the cast, which is undefined for values an
  // int cannot hold. The bound is half the int range, so two rounded values can be added without
  // overflow. 2.5 rounds to 2 and 3.5 to 4.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<int>::max() / 2) {
    throw std::domain_error("sprite step or limit out of range");
  }
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

bool step_sprite_type(Animator& a, DrawObject& obj) {
  if (!obj.sprite || obj.texture_slot == SLOT_INVALID) return false;
  // The first rectangle is kept, and later ones are computed from it and the frame number.
  if (!a._sprite_base) {
    const auto& s = *obj.sprite;
    a._sprite_base = std::array<int, 4>{s[0], s[1], s[2], s[3]};
    a._sprite_frame = 0;
  }
  const int frame = a._sprite_frame.value_or(0);
  const int step = a.delta == 0.0 ? 1 : round_frame(a.delta);
  const int last = a.limit == std::numeric_limits<double>::infinity() ? frame : round_frame(a.limit);
  int next = frame + step * a.direction;
  if (last >= 0) next = std::clamp(next, 0, last);

  const auto& [bx, by, bw, bh] = *a._sprite_base;
  // Base x 10, width 32 and frame 3 give 106. The product is taken in 64 bits so that it cannot
  // overflow.
  const auto x = static_cast<uint16_t>(bx + static_cast<int64_t>(next) * bw);
  const bool changed = x != (*obj.sprite)[0];
  obj.sprite = {x, static_cast<uint16_t>(by), static_cast<uint16_t>(bw), static_cast<uint16_t>(bh)};
  a._sprite_frame = next;
  return changed;
}

}  // namespace ostrelws
