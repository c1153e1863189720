/*
 * Chooses an object's shown colour; at exactly `visual_color_until` the hold has already ended.
 */
#include "scene/draw_object.h"

#include "base/util.h"

namespace ostrelws {

uint32_t DrawObject::display_color(std::optional<double> now) const {
  if (!visual_color) return color;
  return now.value_or(wall_time_s()) < visual_color_until ? *visual_color : color;
}

}  // namespace ostrelws
