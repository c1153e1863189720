// Scalar properties: linear steps with end, bounce and restart rules, accelerated steps,
// and the free-running gradient angle.
#include <cmath>
#include <limits>

#include "protocol/vocabulary.h"
#include "scene/animation.h"
#include "scene/animation_steps.h"

namespace ostrelws {

namespace {

constexpr int GRAD_ANGLE = 33;
constexpr double FULL_TURN = 360.0;

// `value` points into the DrawObject, so it is valid only while that object and its gradient stay
// in place.
struct ScalarTarget {
  double* value;
  bool allow_negative;
};

std::optional<ScalarTarget> scalar_target(DrawObject& o, int type) {
  switch (type) {
    case 1: return ScalarTarget{&o.x, true};
    case 2: return ScalarTarget{&o.y, true};
    case 3: return ScalarTarget{&o.w, false};
    case 4: return ScalarTarget{&o.h, false};
    case 9: return ScalarTarget{&o.rx, false};
    case 10: return ScalarTarget{&o.ry, false};
    case 11: return ScalarTarget{&o.a0, true};
    case 12: return ScalarTarget{&o.a1, true};
    case 13: return ScalarTarget{&o.text_scale, false};
    case 32:
      if (!o.grad) return std::nullopt;
      return ScalarTarget{&o.grad->size, false};
    case 34: return ScalarTarget{&o.pen_size, false};
    default: return std::nullopt;
  }
}

bool is_infinite_limit(double limit) { return limit == std::numeric_limits<double>::infinity(); }

bool step_grad_angle(const Animator& a, DrawObject& obj) {
  if (!obj.grad) return false;
  // fmod keeps the sign of its argument: angle 10 with a delta of 20 running backward gives -10,
  // which becomes 350. The limit plays no part.
  double angle = std::fmod(obj.grad->angle + a.delta * a.direction, FULL_TURN);
  if (angle < 0) angle += FULL_TURN;
  // A tiny negative remainder rounds up to a full turn.
  if (angle >= FULL_TURN) angle = 0.0;
  const bool changed = angle != obj.grad->angle;
  obj.grad->angle = angle;
  return changed;
}

}  // namespace

double _scalar_step(Animator& a, double current, bool allow_negative) {
  // The value before the first step is kept as the base. Restarts and bounces return to it, and a
  // relative limit counts from it: base 100 with limit 50 ends at 150.
  if (!a.base_value) a.base_value = current;
  const double base = *a.base_value;
  const double effective_limit = (a.flags & ANIM_FLAG_LIMIT_DELTA) ? base + a.limit : a.limit;
  if (a.ddelta != 0.0) return _quad_step(a, current, effective_limit, allow_negative);

  double next = current + a.delta * a.direction;
  if (!allow_negative && next < 0) next = 0;
  if (is_infinite_limit(a.limit) || a.delta == 0.0) return next;

  // The end lies on the side delta points to, whatever the current direction. From base 0 with
  // delta 4 and limit 10 the values are 4, 8, 10, the last one cut from 12; with
  // ANIM_FLAG_REPEAT_BACK they go on 6, 2, 0.
  const bool up = a.delta > 0;
  if (a.direction > 0) {
    const bool at_end = up ? next >= effective_limit : next <= effective_limit;
    if (!at_end) return next;
    if (a.flags & ANIM_FLAG_REPEAT_BACK) {
      a.direction = -a.direction;
      return effective_limit;
    }
    return (a.flags & ANIM_FLAG_REPEAT) ? base : effective_limit;
  }
  if (a.flags & ANIM_FLAG_REPEAT_BACK) {
    const bool at_base = up ? next <= base : next >= base;
    if (at_base) {
      a.direction = -a.direction;
      return base;
    }
  }
  return next;
}

double _quad_step(Animator& a, double current, double effective_limit, bool allow_negative) {
  // Counted before use, so the first step already moves by delta + ddelta.
  a.ccount += 1;
  double next = current + a.delta + a.ccount * a.ddelta;
  if (!allow_negative && next < 0) next = 0;
  if (is_infinite_limit(a.limit)) return next;

  // Only the acceleration's side ends a move: a decelerating one never ends by itself.
  const bool passed = a.ddelta < 0 ? next < effective_limit : next > effective_limit;
  if (!passed) return next;
  if (a.flags & ANIM_FLAG_REPEAT) {
    a.ccount = 0;
    return a.base_value.value_or(current);
  }
  // Starting at 0 with an effective limit of 0, delta 10 and ddelta -2, the value climbs to 20 and
  // falls back to 0. The tenth step would move by -10, so the value is held at 0 and delta becomes
  // 10 again for the next bounce.
  if (a.flags & ANIM_FLAG_REPEAT_BACK) {
    // Landing exactly on the limit with the arrival speed keeps every bounce equally high.
    a.delta = -(a.delta + a.ccount * a.ddelta);
    a.ccount = 0;
  }
  return effective_limit;
}

bool step_scalar_type(Animator& a, DrawObject& obj) {
  if (a.animator_type == GRAD_ANGLE) return step_grad_angle(a, obj);
  const auto target = scalar_target(obj, a.animator_type);
  if (!target) return false;
  const double old = *target->value;
  *target->value = _scalar_step(a, old, target->allow_negative);
  // A value resting at its limit compares equal, so an animator that has reached its end reports
  // no change.
  return *target->value != old;
}

}  // namespace ostrelws
