// Colour-channel animators: one byte of an ARGB colour, stepped as a scalar and rounded.
#include <cmath>
#include <stdexcept>

#include "scene/animation.h"
#include "scene/animation_steps.h"

namespace ostrelws {

namespace {

constexpr int ALPHA = 5;
constexpr int GRAD_ALPHA = 28;

// The colour a channel type drives, or nothing when its gradient is unset.
uint32_t* channel_colour(DrawObject& obj, int type) {
  if (type >= GRAD_ALPHA) return obj.grad ? &obj.grad->color2 : nullptr;
  return &obj.color;
}

}  // namespace

bool step_colour_type(Animator& a, DrawObject& obj) {
  uint32_t* colour = channel_colour(obj, a.animator_type);
  if (!colour) return false;
  const int first = a.animator_type >= GRAD_ALPHA ? GRAD_ALPHA : ALPHA;
  const int shift = 24 - 8 * (a.animator_type - first);
  const uint32_t byte = (*colour >> shift) & 0xFFu;
  // The byte is read back every frame, so fractions never accumulate.
  const double value = _scalar_step(a, static_cast<double>(byte));
  if (!std::isfinite(value)) throw std::domain_error("channel value is not finite");
  // The default rounding mode rounds ties to even.
  const double rounded = std::nearbyint(value);
  const uint32_t next = rounded <= 0 ? 0u : rounded >= 255 ? 255u : static_cast<uint32_t>(rounded);
  if (next == byte) return false;
  *colour = (*colour & ~(0xFFu << shift)) | (next << shift);
  return true;
}

}  // namespace ostrelws
